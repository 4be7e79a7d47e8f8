"""The demo library DEMOLIB: a customer master file, an order file of packed, zoned, binary, date and
character fields, and a few source files of RPG, CL and DDS source."""

import datetime
import decimal
import os

from . import ccsid, store
from .records import Field, RecordFormat

LIBRARY = "DEMOLIB"

# CUSTOMERS, as its DDS in QDDSSRC describes it: zoned and character fields only, 122 bytes, which a
# text transfer moves as they are. Blank trailing fields are trimmed on transfer.
_CUSTOMER_FORMAT = RecordFormat([
    Field("CUSTNO", "S", 6, 0, "Customer number"),
    Field("NAME", "A", 30, text="Name"),
    Field("STREET", "A", 30, text="Street"),
    Field("CITY", "A", 22, text="City"),
    Field("PROV", "A", 2, text="Province"),
    Field("ZIP", "A", 5, text="ZIP code"),
    Field("COUNTRY", "A", 2, text="Country"),
    Field("PHONE", "A", 15, text="Phone"),
    Field("CRDLIM", "S", 9, 2, "Credit limit"),
    Field("STATUS", "A", 1, text="Status"),
])
_CUSTOMERS = [
    ("100001", "ROSSI FORNITURE SRL", "VIA MANZONI 12", "MILANO", "MI", "20121", "IT", "02 7654321", "001500000", "A"),
    ("100002", "BIANCHI & FIGLI SNC", "CORSO VITTORIO EMANUELE 45", "TORINO", "TO", "10121", "IT", "011 5551234", "000800000", "A"),
    ("100003", "CAFF\xc8 DEL CORSO SAS", "PIAZZA SAFFI 3", "FORL\xcc", "FC", "47121", "IT", "0543 22110", "000250000", "A"),
    ("100004", "FERRAMENTA VERDI", "VIA ROMA 101", "BOLOGNA", "BO", "40121", "IT", "051 6448800", "000300000", "A"),
    ("100005", "OFFICINE MECCANICHE BRUNO SPA", "VIA DELL'INDUSTRIA 8", "BRESCIA", "BS", "25121", "IT", "030 2402020", "005000000", "A"),
    ("100006", "LIBRERIA GALILEI", "VIA DEL CORSO 210", "ROMA", "RM", "00186", "IT", "06 6781234", "000150000", "A"),
    ("100007", "TESSITURA COMO SRL", "VIA BORGOVICO 77", "COMO", "CO", "22100", "IT", "031 573300", "002000000", "A"),
    ("100008", "AUTOTRASPORTI MARCHETTI", "STRADA STATALE 9 KM 42", "PARMA", "PR", "43121", "IT", "", "001200000", "S"),
    ("100009", "PANIFICIO SANTA LUCIA", "VIA SANTA LUCIA 5", "NAPOLI", "NA", "80132", "IT", "081 7640011", "000100000", "A"),
    ("100010", "STUDIO TECNICO ESPOSITO", "VIALE EUROPA 18", "SALERNO", "SA", "84121", "IT", "089 231144", "000200000", "A"),
    ("100011", "CANTINE COLLI BERICI", "VIA DEI COLLI 2", "VICENZA", "VI", "36100", "IT", "0444 320320", "001800000", "A"),
    ("100012", "ELETTRONICA FERRARI SRL", "VIA EMILIA EST 1200", "MODENA", "MO", "41121", "IT", "059 373737", "003500000", "A"),
    ("100013", "FARMACIA CENTRALE", "PIAZZA DUOMO 1", "FIRENZE", "FI", "50122", "IT", "055 211343", "000400000", "A"),
    ("100014", "MOBILIFICIO BRIANZA SPA", "VIA NAZIONALE DEI GIOVI 30", "LISSONE", "MB", "20851", "IT", "039 2451100", "004000000", "A"),
    ("100015", "IDRAULICA COSTA", "VIA XX SETTEMBRE 64", "GENOVA", "GE", "16121", "IT", "010 5959590", "000350000", "A"),
    ("100016", "GELATERIA PERCH\xc8 NO", "VIA DEI TAVOLINI 19", "FIRENZE", "FI", "50122", "IT", "", "000050000", "A"),
    ("100017", "CARTOTECNICA VENETA", "VIA DELL'ARTIGIANATO 11", "PADOVA", "PD", "35129", "IT", "049 8070700", "000900000", "A"),
    ("100018", "HOTEL BELVEDERE SRL", "LUNGOLAGO 4", "RIVA DEL GARDA", "TN", "38066", "IT", "0464 552233", "001000000", "A"),
    ("100019", "SARTORIA RICCI", "VIA CONDOTTI 40", "ROMA", "RM", "00187", "IT", "06 6790101", "000600000", "S"),
    ("100020", "AGRARIA DEL PIAVE SCARL", "VIA PIAVE 150", "SAN DON\xc0 DI PIAVE", "VE", "30027", "IT", "0421 52525", "002500000", "A"),
    ("100021", "VETRERIE MURANESI", "FONDAMENTA DEI VETRAI 28", "VENEZIA", "VE", "30141", "IT", "041 739923", "001400000", "A"),
    ("100022", "COLORIFICIO LOMBARDI", "VIA MILANO 233", "BERGAMO", "BG", "24122", "IT", "035 243322", "000700000", "A"),
    ("100023", "PASTIFICIO DI GRAGNANO SRL", "VIA ROMA 91", "GRAGNANO", "NA", "80054", "IT", "081 8012345", "003000000", "A"),
    ("100024", "ASSICURAZIONI MORETTI", "CORSO ITALIA 6", "TRIESTE", "TS", "34122", "IT", "040 367890", "000000000", "S"),
    ("100025", "CASEIFICIO VALTELLINA", "VIA STELVIO 17", "SONDRIO", "SO", "23100", "IT", "0342 211211", "000850000", "A"),
    ("100026", "INFORMATICA GRECO SNC", "VIA SPARANO 140", "BARI", "BA", "70121", "IT", "080 5214455", "001100000", "A"),
    ("100027", "OLEIFICIO DEL SALENTO", "CONTRADA SAN PIETRO", "LECCE", "LE", "73100", "IT", "", "000450000", "A"),
    ("100028", "TIPOGRAFIA GUTENBERG", "VIA DEI MILLE 23", "CAGLIARI", "CA", "09124", "IT", "070 657788", "000300000", "A"),
    ("100029", "CERAMICHE SASSUOLO SPA", "VIA RADICI IN PIANO 400", "SASSUOLO", "MO", "41049", "IT", "0536 800800", "006000000", "A"),
    ("100030", "ORTOFRUTTA SICILIA", "VIA LIBERT\xc0 250", "PALERMO", "PA", "90143", "IT", "091 6251100", "000550000", "A"),
    ("100031", "FALEGNAMERIA CONTI", "VIA DEI BOSCHI 3", "BELLUNO", "BL", "32100", "IT", "0437 940040", "000250000", "A"),
    ("100032", "DISTILLERIA NONINO", "VIA FRIULI 12", "UDINE", "UD", "33100", "IT", "0432 501501", "001600000", "A"),
    ("100033", "KELLER HANDELS GMBH", "BAHNHOFSTRASSE 21", "M\xdcNCHEN", "", "80335", "DE", "+49 89 5510", "002200000", "A"),
    ("100034", "DUPONT ET FILS SA", "RUE DE LA R\xc9PUBLIQUE 8", "LYON", "", "69002", "FR", "+33 4 78371", "001300000", "A"),
    ("100035", "CALZATURIFICIO MARCHIGIANO", "VIA DELLE CALZATURE 9", "FERMO", "FM", "63900", "IT", "0734 621000", "001900000", "A"),
    ("100036", "PASTICCERIA SAN GIUSTO", "VIA DEL TEATRO 2", "TRIESTE", "TS", "34121", "IT", "040 630303", "000150000", ""),
]

_ORD001 = """\
**FREE
// Order entry: shows the order entry display, checks the customer and
// writes the order header and its lines.
ctl-opt dftactgrp(*no) actgrp(*new) option(*srcstmt: *nodebugio);

dcl-f ORDENTD workstn indds(screen);
dcl-f CUSTOMERS keyed usage(*input);
dcl-f ORDHDR keyed usage(*output);
dcl-f ORDDTL keyed usage(*output);

dcl-ds screen;
  exitKey ind pos(3);
  cancelKey ind pos(12);
  customerError ind pos(50);
end-ds;

dcl-s nextOrder packed(7) inz(0);

exfmt ORDHEAD;
dow not exitKey;
  chain (S_CUSTNO) CUSTOMERS;
  customerError = not %found(CUSTOMERS) or STATUS = 'S';
  if not customerError;
    nextOrder += 1;
    writeOrder(nextOrder: S_CUSTNO);
  endif;
  exfmt ORDHEAD;
enddo;

*inlr = *on;
return;

dcl-proc writeOrder;
  dcl-pi *n;
    orderNumber packed(7) const;
    customer char(6) const;
  end-pi;
  ORDNO = orderNumber;
  OCUST = customer;
  ODATE = %date();
  write ORDHDRR;
end-proc;
"""

_CUSTINQ = """\
     H DFTACTGRP(*NO) ACTGRP(*CALLER)
      * Customer inquiry: shows one customer by number
     FCUSTINQD  CF   E             WORKSTN
     FCUSTOMERS IF   E           K DISK
     D Found           S               N
      /FREE
        DOW NOT *IN03;
          EXFMT INQ01;
          IF *IN03;
            LEAVE;
          ENDIF;
          CHAIN S_CUSTNO CUSTOMERS;
          Found = %FOUND(CUSTOMERS);
          *IN50 = NOT Found;
        ENDDO;
        *INLR = *ON;
      /END-FREE
"""

_CUSTBAL = """\
**FREE
// Customer's balance report: credit limit against open orders, by province.
ctl-opt dftactgrp(*no) actgrp(*new);

dcl-f QSYSPRT printer(132);

dcl-ds row qualified;
  prov char(2);
  customers int(10);
  credit packed(13: 2);
end-ds;

exec sql set option commit = *none, datfmt = *iso;

exec sql declare byProvince cursor for
  select PROV, count(*), sum(CRDLIM)
    from CUSTOMERS
   where STATUS <> 'S'
   group by PROV
   order by PROV;

exec sql open byProvince;
exec sql fetch byProvince into :row;
dow sqlcode = 0;
  printLine(row);
  exec sql fetch byProvince into :row;
enddo;
exec sql close byProvince;

*inlr = *on;

dcl-proc printLine;
  dcl-pi *n;
    line likeds(row) const;
  end-pi;
  dcl-ds out len(132) end-ds;
  out = line.prov + '  ' + %editc(line.customers: 'Z') + '  '
      + %editc(line.credit: 'J');
  write QSYSPRT out;
end-proc;
"""

_DATEUTIL = """\
**FREE
ctl-opt nomain;

// Days between two dates, negative when the second comes first.
dcl-proc daysBetween export;
  dcl-pi *n int(10);
    fromDate date const;
    toDate date const;
  end-pi;
  return %diff(toDate: fromDate: *days);
end-proc;

// The last day of the month of a date.
dcl-proc endOfMonth export;
  dcl-pi *n date;
    anyDate date const;
  end-pi;
  dcl-s first date;
  first = anyDate - %days(%subdt(anyDate: *days) - 1);
  return first + %months(1) - %days(1);
end-proc;
"""

_NIGHTLY = """\
/* Nightly batch run: saves the customer file and prints the balance report */
             PGM
             DCL        VAR(&DATE) TYPE(*CHAR) LEN(6)
             RTVSYSVAL  SYSVAL(QDATE) RTNVAR(&DATE)
             SNDPGMMSG  MSG('Nightly run of' *BCAT &DATE *BCAT 'started') +
                          TOMSGQ(QSYSOPR)
             CALL       PGM(DEMOLIB/CUSTSAV)
             MONMSG     MSGID(CPF0000) EXEC(GOTO CMDLBL(ERROR))
             OVRPRTF    FILE(QSYSPRT) SPLFNAME(CUSTBAL)
             CALL       PGM(DEMOLIB/CUSTBAL)
             DLTOVR     FILE(QSYSPRT)
             RETURN
 ERROR:      SNDPGMMSG  MSG('Nightly run ended in error') TOMSGQ(QSYSOPR)
             ENDPGM
"""

_CUSTSAV = """\
             PGM
             CHKOBJ     OBJ(DEMOLIB/CUSTSAVF) OBJTYPE(*FILE)
             MONMSG     MSGID(CPF9801) EXEC(CRTSAVF FILE(DEMOLIB/CUSTSAVF))
             CLRSAVF    FILE(DEMOLIB/CUSTSAVF)
             SAVOBJ     OBJ(CUSTOMERS) LIB(DEMOLIB) DEV(*SAVF) +
                          SAVF(DEMOLIB/CUSTSAVF) OBJTYPE(*FILE)
             ENDPGM
"""

_CUSTOMERS_DDS = """\
      * Customer master
     A                                      UNIQUE
     A          R CUSTR                     TEXT('Customer')
     A            CUSTNO         6S 0       COLHDG('Customer' 'number')
     A            NAME          30A         COLHDG('Name')
     A            STREET        30A         COLHDG('Street')
     A            CITY          22A         COLHDG('City')
     A            PROV           2A         COLHDG('Prov.')
     A            ZIP            5A         COLHDG('ZIP')
     A            COUNTRY        2A         COLHDG('Country')
     A            PHONE         15A         COLHDG('Phone')
     A            CRDLIM         9S 2       COLHDG('Credit' 'limit')
     A            STATUS         1A         COLHDG('Status')
     A          K CUSTNO
"""

# Italian comments and prices in euro: CCSID 1144 holds every character, 819 (TYPE A) no euro sign.
_LISTINO = """\
**FREE
// Listino prezzi: il prezzo di un articolo in euro (€), IVA compresa.
// Perché si arrotonda qui: la città, il più e il però dei commenti
// restano leggibili solo se il CCSID scelto li contiene (à è ì ò ù €).
ctl-opt nomain;

dcl-c ALIQUOTA_IVA 22;

dcl-proc prezzoIvato export;
  dcl-pi *n packed(11: 2);
    imponibile packed(11: 2) const;
  end-pi;
  // Arrotondato al centesimo di €.
  return %dech(imponibile * (100 + ALIQUOTA_IVA) / 100: 11: 2);
end-proc;
"""

# file: (file type, record length, file text, {member: (source type, text, source)}[, CCSID])
_FILES = {
    "QRPGLESRC": (store.SOURCE_FILE, 112, "RPG ILE source", {
        "ORD001": ("RPGLE", "Order entry", _ORD001),
        "CUSTINQ": ("RPGLE", "Customer inquiry", _CUSTINQ),
        "CUSTBAL": ("SQLRPGLE", "Customer's balance report", _CUSTBAL),
        "DATEUTIL": ("RPGLE", "", _DATEUTIL),
    }),
    "QCLLESRC": (store.SOURCE_FILE, 112, "CL ILE source", {
        "NIGHTLY": ("CLLE", "Nightly batch run", _NIGHTLY),
        "CUSTSAV": ("CLLE", "Save the customer file", _CUSTSAV),
    }),
    "QDDSSRC": (store.SOURCE_FILE, 112, "DDS source", {
        "CUSTOMERS": ("PF", "Customer master", _CUSTOMERS_DDS),
    }),
    "QEUROSRC": (store.SOURCE_FILE, 112, "Sorgenti con il segno dell'euro", {
        "LISTINO": ("RPGLE", "Listino prezzi in euro", _LISTINO),
    }, 1144),
}

_CREATED = "2024-03-14T09:12:00"

# When the demo's source lines were last changed, as SRCDAT keeps it (YYMMDD): each member was
# written on a date of its own, some lines were changed later, the lines of the last change were
# inserted between others (numbered 0.01 after the line before them), and the first lines of
# CUSTINQ carry zeros, never set, as lines copied from a device file do.
_WRITTEN = (180212, 190502, 200915, 211117, 230630)
_CHANGED = 221028
_INSERTED = 240314


def _line_stamps(member, count):
    """(sequence, date) of each of the count lines of the demo's source member."""
    seed = sum(member.encode("ascii"))
    stamps = []
    sequence = 0
    for line in range(count):
        date = _WRITTEN[seed % len(_WRITTEN)]
        if (line + 3 * seed) % 13 == 7:
            date = _CHANGED
        if (line + seed) % 9 == 4:
            date = _INSERTED
        if member == "CUSTINQ" and line < 3:
            date = 0
        if date == _INSERTED and sequence:
            sequence += 1
        else:
            sequence = (sequence // 100 + 1) * 100
        stamps.append((sequence, date))
    return stamps


# ORDERS: what a text transfer cannot move. Order numbers from 2500001 put x'25', the EBCDIC line
# feed, in the first byte of every packed ORDNO, and a negative amount ending in 0 ends in x'0D', a
# carriage return; the binary quantity holds x'00' bytes. Notes hold quotes, semicolons and leading
# blanks for the CSV format to keep.
_ORDER_FORMAT = RecordFormat([
    Field("ORDNO", "P", 7, 0, "Order number"),
    Field("ORDDATE", "L", text="Order date"),
    Field("CUSTNO", "S", 6, 0, "Customer number"),
    Field("CUSTNAME", "A", 30, text="Customer name"),
    Field("QTY", "B", 9, 0, "Quantity"),
    Field("PRICE", "P", 9, 2, "Unit price"),
    Field("AMOUNT", "P", 11, 2, "Amount"),
    Field("DISCOUNT", "S", 5, 2, "Discount percent"),
    Field("STATUS", "A", 1, text="Status: O open, S shipped, C cancelled"),
    Field("NOTE", "A", 40, text="Note"),
])
_ORDER_COUNT = 300
_NOTES = ("", 'Consegna "urgente"', "Ritiro in sede; piano 2", "  rientrato a magazzino", "Fattura unica")


def _order(number):
    """Order number (counted from 0) of the demo: the same values at every seeding."""
    customer = _CUSTOMERS[number % len(_CUSTOMERS)]
    quantity = 1 + number * 7 % 120
    price = decimal.Decimal(125 + number * 389 % 9000).scaleb(-2)
    amount = quantity * price
    if number % 17 == 5:
        amount = -amount  # a credit note
    return [
        2500001 + number,
        datetime.date(2024, 1, 2) + datetime.timedelta(days=number // 3),
        int(customer[0]),
        customer[1],
        quantity,
        price,
        amount,
        decimal.Decimal(number % 4 * 250).scaleb(-2),
        "OSC"[number % 3],
        _NOTES[number % len(_NOTES)],
    ]


def _customer(fields):
    *text, limit, status = fields[1:]
    return [int(fields[0]), *text, decimal.Decimal(int(limit)).scaleb(-2), status]


def _add_described(library, file_name, record_format, text, records):
    file = library.create_file(file_name, store.DATA_FILE, 0, text, record_format=record_format)
    with open(file.member_path(file_name), "wb") as data:
        data.writelines(record_format.encode(values, file.code_page) for values in records)
    file.members[file_name] = {"srctype": "", "text": text, "created": _CREATED, "changed": _CREATED}
    file.save()


def _add(library, file_name, file_type, rcdlen, text, members, file_ccsid=ccsid.DEFAULT_FILE_CCSID):
    file = library.create_file(file_name, file_type, rcdlen, text, file_ccsid)
    # The store's bytes of the file's CCSID, made from the text as UTF-8 arrives.
    conversion = ccsid.Conversion(file_ccsid, 1208)
    for name, (source_type, description, lines) in members.items():
        with open(file.member_path(name), "wb") as data:
            data.writelines(conversion.incoming(line.rstrip(" ").encode("utf-8")) + b"\n" for line in lines)
        if file.is_source:
            file.member(name).write_stamps(_line_stamps(name, len(lines)))
        file.members[name] = {
            "srctype": source_type,
            "text": description,
            "created": _CREATED,
            "changed": _CREATED,
        }
    file.save()


def seed(root):
    """Creates DEMOLIB under root unless it is there already."""
    path = os.path.join(root, LIBRARY)
    if os.path.isdir(path):
        return
    os.makedirs(path)
    library = store.Library(LIBRARY, path)
    _add_described(library, "CUSTOMERS", _CUSTOMER_FORMAT, "Customer master",
                   [_customer(fields) for fields in _CUSTOMERS])
    _add_described(library, "ORDERS", _ORDER_FORMAT, "Orders", [_order(number) for number in range(_ORDER_COUNT)])
    for file_name, (file_type, rcdlen, text, members, *file_ccsid) in _FILES.items():
        _add(library, file_name, file_type, rcdlen, text,
             {name: (kind, description, source.splitlines()) for name, (kind, description, source) in members.items()},
             *file_ccsid)
