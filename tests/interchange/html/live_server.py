#!/usr/bin/env python3
"""A web server on the loopback address for the browser tests of the live pages.

Serves ROOT on 127.0.0.1 at a free port, which it writes into PORT_FILE (whole,
by a rename). It ends by itself after SECONDS at the latest, and on its rules:
  --then DIR --after NAME   once the first request of NAME was answered, serve DIR
  --stop-after NAME         once the first request of NAME was answered, stop
                            listening and end (the network gone away)
NAME is a file name without the query. Requests are logged on standard error.
"""
import argparse
import functools
import http.server
import os
import threading


def main():
    p = argparse.ArgumentParser()
    p.add_argument("port_file")
    p.add_argument("seconds", type=float)
    p.add_argument("root")
    p.add_argument("--then")
    p.add_argument("--after")
    p.add_argument("--stop-after")
    a = p.parse_args()
    state = {"root": a.root, "stopped": False}
    lock = threading.Lock()
    done = threading.Event()

    class Handler(http.server.SimpleHTTPRequestHandler):
        def end_headers(self):
            self.send_header("Cache-Control", "no-store")
            super().end_headers()

        def do_GET(self):
            # The rules take effect before the answer goes out, so that no
            # later request can come first.
            with lock:
                if state["stopped"]:
                    self.close_connection = True
                    return  # no answer at all: the server is gone
                self.directory = state["root"]
                name = self.path.split("?", 1)[0].rsplit("/", 1)[-1]
                if a.then and name == a.after:
                    state["root"] = a.then
                if name == a.stop_after:
                    state["stopped"] = True
                    done.set()
            super().do_GET()

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=a.root))
    server.daemon_threads = True
    tmp = a.port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(tmp, a.port_file)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    done.wait(a.seconds)
    server.shutdown()
    server.server_close()


if __name__ == "__main__":
    main()
