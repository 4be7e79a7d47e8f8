"""A control-connection relay in front of vsftpd that answers RCMD itself.

vsftpd knows no RCMD subcommand and refuses it, which makes the member report of Get Files
unavailable. This relay accepts every RCMD line with "250 Command successful." and passes every
other line and every reply through unchanged, so that Get Files downloads the report that the
benchmark has put where the host's work file would be (QTEMP/FILE1.FILE1). Data connections go
straight to vsftpd in passive mode: the relay only carries the control connection.

    rcmd_proxy.py VSFTPD_PORT     (prints the port it listens on, then serves until killed)
"""

import socket
import sys
import threading


def relay_replies(server, client):
    try:
        while True:
            data = server.recv(65536)
            if not data:
                break
            client.sendall(data)
    except OSError:
        pass
    finally:
        client.close()


def serve(client, vsftpd_port):
    server = socket.create_connection(("127.0.0.1", vsftpd_port))
    # Replies and commands are small writes that each wait for the other side: without
    # TCP_NODELAY every one of them meets the delayed acknowledgement.
    for end in (client, server):
        end.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    threading.Thread(target=relay_replies, args=(server, client), daemon=True).start()
    pending = b""
    try:
        while True:
            data = client.recv(65536)
            if not data:
                break
            pending += data
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                if line[:5].upper() == b"RCMD ":
                    client.sendall(b"250 Command successful.\r\n")
                else:
                    server.sendall(line + b"\n")
    except OSError:
        pass
    finally:
        server.close()


def main():
    vsftpd_port = int(sys.argv[1])
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print(listener.getsockname()[1], flush=True)
    while True:
        client, _ = listener.accept()
        threading.Thread(target=serve, args=(client, vsftpd_port), daemon=True).start()


if __name__ == "__main__":
    main()
