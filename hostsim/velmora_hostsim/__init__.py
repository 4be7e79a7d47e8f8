"""The substitute IBM i host: an FTP server with the host's object store, transfers and CL commands."""
