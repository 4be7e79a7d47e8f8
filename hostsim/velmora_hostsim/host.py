"""The host as a whole and the job of each FTP session: library look-up, QTEMP, spooled files.

Every FTP session is a job of its own with its own QTEMP library, kept under ROOT/_qtemp/ and
removed when the session ends. Printed output of any job goes to the job QPRTJOB of its user,
as on the host; spooled files are kept under ROOT/_spool/USER/JOB/NNNNNN.NAME (NNNNNN the spooled
file number), one printed line a line.
"""

import itertools
import os
import shutil

from . import store

PRINTER_JOB = "QPRTJOB"
CURRENT_LIBRARY = "QGPL"
SESSION_LIBRARY = "QTEMP"


class Spool:
    def __init__(self, path):
        self.path = path

    def _folder(self, user, job):
        return os.path.join(self.path, user, job)

    def files(self, user, job, name):
        """The spooled files of that name in the user's job, as (number, path), oldest first."""
        folder = self._folder(user, job)
        if not os.path.isdir(folder):
            return []
        found = []
        for entry in os.listdir(folder):
            number, _, entry_name = entry.partition(".")
            if entry_name == name and number.isdigit():
                found.append((int(number), os.path.join(folder, entry)))
        return sorted(found)

    def add(self, user, job, name, lines):
        folder = self._folder(user, job)
        os.makedirs(folder, exist_ok=True)
        numbers = [int(entry.partition(".")[0]) for entry in os.listdir(folder)]
        number = max(numbers, default=0) + 1
        with open(os.path.join(folder, f"{number:06d}.{name}"), "wb") as printed:
            printed.writelines(line.encode("latin-1", "replace") + b"\n" for line in lines)


class Host:
    """What all sessions share: the store under root, the spool, the report language, and whether
    the host has RUNSQL (7.1 and later, by PTF)."""

    def __init__(self, root, language, system_name, runsql=True):
        self.root = root
        self.language = language
        self.system_name = system_name
        self.runsql = runsql
        self.spool = Spool(os.path.join(root, "_spool"))
        self._session_libraries = os.path.join(root, "_qtemp")
        shutil.rmtree(self._session_libraries, ignore_errors=True)
        self._job_numbers = itertools.count(1)

    def shutdown(self):
        """Ends what is left of the jobs when the server stops."""
        shutil.rmtree(self._session_libraries, ignore_errors=True)

    def start_job(self, user):
        return Job(self, user, next(self._job_numbers), self._session_libraries)


class Job:
    def __init__(self, host, user, number, session_libraries):
        self.host = host
        self.user = user
        self.name = f"QTFTP{number:05d}"
        path = os.path.join(session_libraries, f"{number:06d}")
        os.makedirs(path)
        self.qtemp = store.Library(SESSION_LIBRARY, path)
        # SQL aliases the job made, (library, alias) to (library, file, member); gone with the job.
        self.aliases = {}

    def library(self, name):
        """The library of that name; *CURLIB is QGPL. Raises store.LibraryNotFound."""
        if name == "*CURLIB":
            name = CURRENT_LIBRARY
        if name == SESSION_LIBRARY:
            return self.qtemp
        path = os.path.join(self.host.root, name)
        if not store.is_name(name) or not os.path.isdir(path):
            raise store.LibraryNotFound(name)
        return store.Library(name, path)

    def library_list(self):
        libraries = [self.qtemp]
        try:
            libraries.append(self.library(CURRENT_LIBRARY))
        except store.LibraryNotFound:
            pass
        return libraries

    def file(self, library, name):
        """The physical file; library *LIBL searches QTEMP, then QGPL. Raises store's not-found errors."""
        if library != "*LIBL":
            return self.library(library).file(name)
        for candidate in self.library_list():
            if candidate.has_file(name):
                return candidate.file(name)
        raise store.FileNotFound("*LIBL", name)

    def create_library(self, name):
        os.mkdir(os.path.join(self.host.root, name))

    def end(self):
        shutil.rmtree(self.qtemp.path, ignore_errors=True)
