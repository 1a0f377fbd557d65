#!/usr/bin/python3
"""A private pyftpdlib server on 127.0.0.1 for the FTP tests that need MLSD,
which vsftpd lacks. Run it with Debian's python3, which has the module.

  ftpd.py start DIR   serves DIR/root (which the user sees as "/") on a free
                      port of 127.0.0.1 in the background, and on one of ::1
                      where the machine has IPv6 loopback, and writes
                      DIR/peer.env with PORT=, PORT6= (when it listens on
                      ::1), PID= and ROOT= once it listens
  ftpd.py stop DIR    stops the server started in DIR

A start in a DIR whose server still runs stops that server first, so one runs
per DIR.

User: qmftp, password "S3cret pass".
"""
import os
import signal
import sys
import time

USER = "qmftp"
PASSWORD = "S3cret pass"


def serve(root, env_file):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer

    authorizer = DummyAuthorizer()
    authorizer.add_user(USER, PASSWORD, root, perm="elradfmwMT")

    class Handler(FTPHandler):
        # Names are bytes: a name that is not UTF-8 goes out and comes back
        # as it is on disk, not as U+FFFD.
        unicode_errors = "surrogateescape"

    Handler.authorizer = authorizer
    # A wrong password is answered at once, not after the default 3 s.
    Handler.auth_failed_timeout = 0.2
    Handler.passive_ports = None
    server = FTPServer(("127.0.0.1", 0), Handler)
    port = server.socket.getsockname()[1]
    lines = "PORT=%d\nPID=%d\nROOT=%s\n" % (port, os.getpid(), root)
    try:
        # Served by the same loop as the first.
        server6 = FTPServer(("::1", 0), Handler, ioloop=server.ioloop)
        lines += "PORT6=%d\n" % server6.socket.getsockname()[1]
    except OSError as error:
        sys.stderr.write("ftpd: no IPv6 loopback: %s\n" % error)
    with open(env_file + ".tmp", "w") as env:
        env.write(lines)
    os.rename(env_file + ".tmp", env_file)
    server.serve_forever(handle_exit=True)


def start(folder):
    folder = os.path.abspath(folder)
    root = os.path.join(folder, "root")
    os.makedirs(root, exist_ok=True)
    env_file = os.path.join(folder, "peer.env")
    stop(folder)
    if os.fork() == 0:
        os.setsid()
        log = os.open(os.path.join(folder, "server.log"), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        null = os.open(os.devnull, os.O_RDONLY)
        os.dup2(null, 0)
        os.dup2(log, 1)
        os.dup2(log, 2)
        try:
            serve(root, env_file)
        finally:
            os._exit(0)
    # A minute: a machine busy with a whole suite starting at once can take
    # many seconds to start Python and load the TLS modules.
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        if os.path.exists(env_file):
            with open(env_file) as env:
                sys.stdout.write(env.read())
            return 0
        time.sleep(0.01)
    log = os.path.join(folder, "server.log")
    sys.stderr.write("ftpd: the server did not come up; its log (%s):\n" % log)
    with open(log, errors="replace") as text:
        sys.stderr.write(text.read())
    return 1


def is_server(pid):
    """Whether pid is still a server of this script, not a program that got its number since."""
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as cmdline:
            return b"ftpd.py" in cmdline.read()
    except OSError:
        return False


def stop(folder):
    """Stops the server DIR/peer.env names and waits until it is gone."""
    env_file = os.path.join(folder, "peer.env")
    try:
        with open(env_file) as env:
            for line in env:
                if line.startswith("PID=") and is_server(int(line[4:])):
                    pid = int(line[4:])
                    os.kill(pid, signal.SIGTERM)
                    for _ in range(500):
                        if not is_server(pid):
                            break
                        time.sleep(0.01)
        os.remove(env_file)
    except (OSError, ValueError):
        pass
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop"):
        sys.stderr.write("usage: ftpd.py start DIR | stop DIR\n")
        sys.exit(2)
    sys.exit(start(sys.argv[2]) if sys.argv[1] == "start" else stop(sys.argv[2]))
