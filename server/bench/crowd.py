#!/usr/bin/env python3
"""A crowd in front of orvanti-server: many idle keep-alive connections and slowloris connections
held open while ordinary requests are timed, a stream of arriving players, and one huge chunked
body. Run through server/bench/crowd, which starts the server and raises the descriptor limit."""
import argparse
import base64
import http.client
import json
import random
import socket
import threading
import time


def pct(values, p):
    if not values:
        return 0.0
    s = sorted(values)
    return s[min(len(s) - 1, max(0, int(round(p * len(s) + 0.5)) - 1))]


def summary(name, ms):
    return (f"{name}: {len(ms)} answered, p50 {pct(ms, 0.5):.2f} ms, p99 {pct(ms, 0.99):.2f} ms, "
            f"max {max(ms) if ms else 0:.2f} ms")


def b64(text):
    return base64.b64encode(text.encode()).decode()


def upload_body(account, credits):
    record = json.dumps({"credits": credits, "username": account, "avatar": "3", "level": 2,
                         "stats": {"spins": 10, "highestRank": 0, "rankHistory": []}})
    return f"&score={b64(str(credits))}&userData={b64(record)}"


def hold(port, idle, slow):
    """Opens the idle connections (each has made one request and keeps its connection) and the
    slowloris ones (a request line and a header, never the end)."""
    idle_socks, slow_socks = [], []
    for i in range(idle):
        s = socket.create_connection(("127.0.0.1", port))
        s.sendall(b"GET /health HTTP/1.1\r\nHost: x\r\n\r\n")
        idle_socks.append(s)
        if i % 1000 == 999:
            # Read the answers so far: every one of them must have been answered.
            for t in idle_socks[-1000:]:
                t.settimeout(10)
                if not t.recv(4096).startswith(b"HTTP/1.1 200"):
                    raise SystemExit("an idle connection's request was not answered")
    for s in idle_socks[len(idle_socks) - len(idle_socks) % 1000:]:
        s.settimeout(10)
        s.recv(4096)
    for _ in range(slow):
        s = socket.create_connection(("127.0.0.1", port))
        s.sendall(b"GET /health HTTP/1.1\r\nHost: x\r\n")
        slow_socks.append(s)
    return idle_socks, slow_socks


def trickle(slow_socks, stop):
    # One more header line per connection every second, as a slowloris client does.
    n = 0
    while not stop.is_set():
        for s in slow_socks:
            try:
                s.send(f"X-Slow-{n}: 1\r\n".encode())
            except OSError:
                pass
        n += 1
        stop.wait(1.0)


def alive(socks):
    """How many of the connections the server still holds open."""
    count = 0
    for s in socks:
        s.setblocking(False)
        try:
            data = s.recv(1, socket.MSG_PEEK)
            count += 1 if data else 0
        except BlockingIOError:
            count += 1
        except OSError:
            pass
    return count


def probes(port, n):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    targets = ["/health",
               "/get/v2/?event=currentrank&appName=orvanti&score=5000&accountID=probe-1",
               "/get/v2/?appName=orvanti&event=leaderboard&timeframe=alltime&score=5000&type=JSON"]
    ms, failed = [], 0
    for i in range(n):
        t0 = time.perf_counter()
        try:
            conn.request("GET", targets[i % 3])
            r = conn.getresponse()
            r.read()
            ok = r.status == 200
        except OSError:
            ok = False
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
        if ok:
            ms.append((time.perf_counter() - t0) * 1000)
        else:
            failed += 1
    return ms, failed


def arrivals(port, rate, seconds):
    """`rate` new players a second, each on a fresh connection: restore, then upload."""
    ms, failed, lock = [], [0], threading.Lock()
    run = random.randrange(1 << 30)

    def player(i):
        t0 = time.perf_counter()
        account = f"arrival-{run}-{i}"
        try:
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
            conn.request("GET", f"/get/v2/?event=userdata&appName=orvanti&accountID={account}")
            r = conn.getresponse()
            r.read()
            ok = r.status in (200, 404)
            conn.request("POST", f"/post/v2/?event=userdata&appName=orvanti&accountID={account}",
                         body=upload_body(account, 1000 + i),
                         headers={"Content-Type": "application/x-www-form-urlencoded"})
            r = conn.getresponse()
            r.read()
            ok = ok and r.status == 200
            conn.close()
        except OSError:
            ok = False
        with lock:
            if ok:
                ms.append((time.perf_counter() - t0) * 1000)
            else:
                failed[0] += 1

    threads, start = [], time.perf_counter()
    for i in range(int(rate * seconds)):
        delay = start + i / rate - time.perf_counter()
        if delay > 0:
            time.sleep(delay)
        t = threading.Thread(target=player, args=(i,))
        t.start()
        threads.append(t)
    for t in threads:
        t.join()
    return ms, failed[0]


def rss_kb(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def huge_chunked(port, mib):
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall(b"POST /post/v2/?event=userdata&appName=orvanti&accountID=huge HTTP/1.1\r\n"
              b"Host: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
              b"Transfer-Encoding: chunked\r\n\r\n")
    chunk = b"%x\r\n" % 65536 + b"A" * 65536 + b"\r\n"
    sent = 0
    try:
        for _ in range(mib * 16):
            s.sendall(chunk)
            sent += 65536
        s.sendall(b"0\r\n\r\n")
    except OSError:
        pass  # the server answered and closed before the end
    s.settimeout(10)
    try:
        answer = s.recv(4096)
    except OSError:
        answer = b""
    return answer.split(b"\r\n", 1)[0].decode(errors="replace"), sent


def main():
    a = argparse.ArgumentParser()
    a.add_argument("--port", type=int, required=True)
    a.add_argument("--pid", type=int, required=True)
    a.add_argument("--idle", type=int, default=10000)
    a.add_argument("--slow", type=int, default=1000)
    a.add_argument("--probes", type=int, default=300)
    a.add_argument("--rate", type=float, default=200)
    a.add_argument("--seconds", type=float, default=10)
    a.add_argument("--huge-mib", type=int, default=64)
    o = a.parse_args()

    t0 = time.perf_counter()
    idle_socks, slow_socks = hold(o.port, o.idle, o.slow)
    print(f"held: {len(idle_socks)} idle keep-alive, {len(slow_socks)} slowloris connections "
          f"(opened in {time.perf_counter() - t0:.1f} s); server RSS "
          f"{rss_kb(o.pid, 'VmRSS') / 1024:.0f} MB")
    stop = threading.Event()
    tr = threading.Thread(target=trickle, args=(slow_socks, stop))
    tr.start()
    ms, failed = probes(o.port, o.probes)
    print(summary(f"{o.probes} sequential requests beside them", ms) + f", {failed} failed")
    ms, failed = arrivals(o.port, o.rate, o.seconds)
    print(summary(f"{o.rate:.0f} arriving players/s for {o.seconds:.0f} s (connect + restore + "
                  "upload)", ms) + f", {failed} failed")
    print(f"still held: {alive(idle_socks)} idle, {alive(slow_socks)} slowloris")
    stop.set()
    tr.join()
    for s in idle_socks + slow_socks:
        s.close()

    before = rss_kb(o.pid, "VmRSS")
    status, sent = huge_chunked(o.port, o.huge_mib)
    print(f"{o.huge_mib} MiB chunked upload: '{status}' after {sent / 1048576:.1f} MiB sent; "
          f"server RSS {before / 1024:.0f} MB before, {rss_kb(o.pid, 'VmRSS') / 1024:.0f} MB "
          f"after, peak {rss_kb(o.pid, 'VmHWM') / 1024:.0f} MB")


if __name__ == "__main__":
    main()
