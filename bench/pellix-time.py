#!/usr/bin/python3
"""Times pellix: the first reply to "ping" after the start, or one request
in a fresh process (first: the media module and models load for it) and
again in the same process (again).

usage: pellix-time.py <pellix> ping
       pellix-time.py <pellix> <op> <path>          (path as the request's "path")
       pellix-time.py <pellix> request <file.json>  (a whole request line)"""
import json
import subprocess
import sys
import time

pellix, what = sys.argv[1], sys.argv[2]


def start():
    return subprocess.Popen([pellix], stdin=subprocess.PIPE, stdout=subprocess.PIPE)


def ask(process, line):
    began = time.perf_counter()
    process.stdin.write(line.encode() + b"\n")
    process.stdin.flush()
    reply = json.loads(process.stdout.readline())
    return time.perf_counter() - began, reply


if what == "ping":
    times = []
    for _ in range(20):
        began = time.perf_counter()
        process = start()
        process.stdin.write(b'{"id":1,"op":"ping"}\n')
        process.stdin.flush()
        process.stdout.readline()
        times.append((time.perf_counter() - began) * 1000)
        process.stdin.close()
        process.wait()
    times.sort()
    print("ping after start: median %.1f ms, fastest %.1f ms, slowest %.1f ms" % (times[10], times[0], times[-1]))
    sys.exit(0)

if what == "request":
    with open(sys.argv[3]) as request:
        line = json.dumps(json.load(request))
else:
    line = json.dumps({"id": 1, "op": what, "args": {"path": sys.argv[3]}})
process = start()
ask(process, '{"id":0,"op":"ping"}')
first, reply = ask(process, line)
again, _ = ask(process, line)
process.stdin.close()
process.wait()
summary = {k: (v if not isinstance(v, str) else "%d characters" % len(v)) for k, v in reply.get("result", {}).items()
           if k in ("pages", "lines", "text", "responses_total", "untagged")}
print("%s: first %.2f s, again %.2f s, ok=%s %s" % (what, first, again, reply["ok"], summary))
