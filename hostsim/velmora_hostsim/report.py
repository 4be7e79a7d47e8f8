"""The printed member description report of DSPFD TYPE(*MBR), in the host's Italian or English.

A page of the English report (value column 61, keyword column 50, colon column 48):

 5770SS1 V7R5M0  220415               Display File Description                          VELMORA   26-03-14 10:15:20 CET  Page    2
  File . . . . . . :   QRPGLESRC         Library  . . . . :   DEMOLIB        Type of file . . . :   Physical
                                                         Member Description

   Member  . . . . . . . . . . . . . . . . . . : MBR        ORD001
     Member level identifier . . . . . . . . . :            1260314091200
     Member creation date  . . . . . . . . . . :            26-03-14
     Text 'description'  . . . . . . . . . . . : TEXT       Order entry
     ...                                         (storage, data space and access path figures)
       Last change date/time . . . . . . . . . :            26-03-14 10:15:20
     ...
     Source type . . . . . . . . . . . . . . . :            RPGLE
     Last source update date/time  . . . . . . :            26-03-14 09:12:00
     ...

The page header (title line with date and page number, the file line, the centred section title,
a blank line) is printed at the top of every page of 60 printed lines and nowhere else; the first
page then holds the command input. Each member's block is about 50 lines long and runs on across a
page break, so its source type is often on the next page. Dates follow the job's date format
(dd/mm/yy in Italian, yy-mm-dd in English), a time follows its date after a blank. Blank print lines are part of the page; CPYSPLF does
not copy them.
"""

PAGE_LENGTH = 60
_COLON = 47  # index of the colon: column 48
_VALUE = 60  # index of the value: column 61

LABELS = {
    "it": {
        "title": "Visualizzazione descrizione file",
        "page": "Pagina",
        "date": "%d/%m/%y",
        "section": "Descrizione membro",
        "header_file": "File",
        "header_library": "Libreria",
        "header_type": "Tipo di file",
        "physical": "Fisico",
        "input": "Immissione comando DSPFD",
        "file": "File",
        "library": "Libreria",
        "type": "Tipo di informazioni",
        "output": "Emissione",
        "fileatr": "Attributi file",
        "system": "Sistema",
        "none": "Il file non contiene membri.",
    },
    "en": {
        "title": "Display File Description",
        "page": "Page",
        "date": "%y-%m-%d",
        "section": "Member Description",
        "header_file": "File",
        "header_library": "Library",
        "header_type": "Type of file",
        "physical": "Physical",
        "input": "DSPFD Command Input",
        "file": "File",
        "library": "Library",
        "type": "Type of information",
        "output": "Output",
        "fileatr": "File attributes",
        "system": "System",
        "none": "The file has no members.",
    },
}

# One member's block: (indent, English label, Italian label, keyword, value), the value a key of
# the member's figures (see _figures) or a fixed text. "srctype" and "updated" are printed for
# source files only: the host shows the last source update date/time with source members. Only the
# member line carries MBR and only the description line TEXT after its colon.
#
# The host keeps two change moments of a member and prints both with date and time: the last
# change date/time moves with any change of the member (its records, its attributes such as the
# description), the last source update date/time with a change of its records only.
MEMBER_BLOCK = [
    (3, "Member", "Membro", "MBR", "name"),
    (5, "Member level identifier", "Identificativo livello membro", "", "level"),
    (5, "Member creation date", "Data creazione membro", "", "created"),
    (5, "Text 'description'", "Testo 'descrizione'", "TEXT", "text"),
    (5, "Expiration date for member", "Data di scadenza del membro", "EXPDATE", "*NONE"),
    (5, "Share open data path", "Condivisione percorso dati aperti", "SHARE", "*NO"),
    (5, "Member size", "Dimensione membro", "SIZE", ""),
    (7, "Initial number of records", "Numero iniziale di record", "", "100000"),
    (7, "Increment number of records", "Incremento numero di record", "", "10000"),
    (7, "Maximum number of increments", "Numero massimo di incrementi", "", "499"),
    (7, "Number of increments", "Numero di incrementi", "", "0"),
    (5, "Allocate storage", "Assegnazione memoria", "ALLOCATE", "*NO"),
    (5, "Contiguous storage", "Memoria contigua", "CONTIG", "*NO"),
    (5, "Records to force a write", "Record da forzare in scrittura", "FRCRATIO", "*NONE"),
    (5, "Max % deleted records allowed", "Max % record cancellati", "DLTPCT", "*NONE"),
    (5, "Reuse deleted records", "Riutilizzo record cancellati", "REUSEDLT", "*NO"),
    (5, "Member data space", "Spazio dati del membro", "", ""),
    (7, "Total number of records", "Numero totale di record", "", "records"),
    (7, "Number of deleted records", "Numero di record cancellati", "", "0"),
    (7, "Data space size in bytes", "Dimensione spazio dati in byte", "", "data_space"),
    (7, "Access path size in bytes", "Dimensione percorso accesso in byte", "", "access_path"),
    (7, "Data space activity", "Attivit\xe0 spazio dati", "", ""),
    (9, "Open operations", "Operazioni di apertura", "", "opens"),
    (9, "Close operations", "Operazioni di chiusura", "", "opens"),
    (9, "Insert operations", "Operazioni di inserimento", "", "records"),
    (9, "Update operations", "Operazioni di aggiornamento", "", "0"),
    (9, "Delete operations", "Operazioni di cancellazione", "", "0"),
    (9, "Logical reads", "Letture logiche", "", "reads"),
    (9, "Physical reads", "Letture fisiche", "", "opens"),
    (9, "Clear operations", "Operazioni di azzeramento", "", "0"),
    (9, "Reorganize operations", "Operazioni di riorganizzazione", "", "0"),
    (9, "Copy operations", "Operazioni di copia", "", "0"),
    (7, "Access path activity", "Attivit\xe0 percorso di accesso", "", ""),
    (9, "Full opens", "Aperture complete", "", "opens"),
    (9, "Random keyed reads", "Letture casuali per chiave", "", "0"),
    (9, "Rejected by select/omit", "Rifiutati da selezione/omissione", "", "0"),
    (9, "Access path builds", "Costruzioni percorso di accesso", "", "0"),
    (9, "Access path rebuilds", "Ricostruzioni percorso di accesso", "", "0"),
    (5, "Member activity", "Attivit\xe0 membro", "", ""),
    (7, "Last change date/time", "Data/ora ultima modifica", "", "changed"),
    (7, "Last save date", "Data ultimo salvataggio", "", ""),
    (7, "Last restore date", "Data ultimo ripristino", "", ""),
    (7, "Days used count", "Conteggio giorni di utilizzo", "", "days"),
    (7, "Date use count reset", "Data azzeramento conteggio", "", ""),
    (5, "Source type", "Tipo origine", "", "srctype"),
    (5, "Last source update date/time", "Data/ora ultimo aggiornamento origine", "", "updated"),
    (5, "Member SQL type", "Tipo SQL membro", "", ""),
    (5, "Record format level check", "Controllo livello formato", "", "*YES"),
]


def labelled(indent, label, keyword="", value=""):
    """A labelled line: the label, dot leaders, ": ", the keyword and the value at column 61."""
    line = " " * indent + label + " "
    if len(line) > _COLON - 1:
        raise ValueError(f"label {label!r} does not fit before the colon")
    while len(line) < _COLON - 1:
        line += "." if len(line) % 2 else " "
    return (line + " : " + keyword.ljust(_VALUE - _COLON - 2) + value).rstrip()


def _figures(member, date):
    def moment(value):
        return date(value) + " " + value.strftime("%H:%M:%S")

    records = member.record_count()
    return {
        "name": member.name,
        "level": "1" + member.created.strftime("%y%m%d%H%M%S"),
        "created": date(member.created),
        "text": member.text,
        "records": str(records),
        "data_space": str(8192 + 4096 * (records * 112 // 4096)),
        "access_path": "4096",
        "opens": "2",
        "reads": str(records),
        "changed": moment(member.changed),
        "updated": moment(member.updated),
        "days": "1",
        "srctype": member.source_type,
    }


def member_block(member, language, date, is_source):
    """The printed lines of one member, a blank line first."""
    column = 1 if language == "en" else 2
    figures = _figures(member, date)
    lines = [""]
    for entry in MEMBER_BLOCK:
        if entry[4] in ("srctype", "updated") and not is_source:
            continue
        value = figures.get(entry[4], entry[4])
        lines.append(labelled(entry[0], entry[column], entry[3], value))
    return lines


def member_report(file, language, system_name, printed_at):
    """The printed lines, blank ones included, for every member of a physical file (a store.PhysicalFile)."""
    words = LABELS[language]

    def date(moment):
        return moment.strftime(words["date"])

    def page_start(number):
        title = " 5770SS1 V7R5M0  220415".ljust(38) + words["title"]
        title = title.ljust(88) + system_name
        title = title.ljust(98) + date(printed_at) + " " + printed_at.strftime("%H:%M:%S") + " CET"
        title = title.ljust(121) + words["page"] + f"{number:>5}"
        file_line = "  " + (words["header_file"] + " . . . . . . :   " + file.name).ljust(39)
        file_line += (words["header_library"] + "  . . . . :   " + file.library.name).ljust(36)
        file_line += words["header_type"] + " . . . :   " + words["physical"]
        return [title, file_line, words["section"].center(132).rstrip(), ""]

    body = [
        " " + words["input"],
        labelled(3, words["file"], "FILE", file.name),
        labelled(5, words["library"], "", file.library.name),
        labelled(3, words["type"], "TYPE", "*MBR"),
        labelled(3, words["output"], "OUTPUT", "*PRINT"),
        labelled(3, words["fileatr"], "FILEATR", "*ALL"),
        labelled(3, words["system"], "SYSTEM", "*LCL"),
    ]
    names = file.member_names()
    if not names:
        body += ["", "  " + words["none"]]
    for name in names:
        body += member_block(file.member(name), language, date, file.is_source)

    per_page = PAGE_LENGTH - len(page_start(1))
    lines = []
    for page, first in enumerate(range(0, len(body), per_page), start=1):
        lines += page_start(page) + body[first : first + per_page]
    return lines
