"""bench_python_interrupt's Python: `rounds` times, panel.wait(60000) on the
stand-in's real clock ended by SIGINT from another thread once the main
thread is inside the wait (at a moment drawn at random, so that the
kills fall anywhere in a slice); prints the nanoseconds from the kill to
KeyboardInterrupt caught, a line a round.

    python3 bench/python_interrupt.py ROUNDS   (PYTHONPATH: the module's folder)
"""
import os, random, signal, sys, threading, time
import lcd2inch
panel = lcd2inch.Panel.open(quiet=True)
main = threading.main_thread().ident
sent = [0]
def inside_the_wait():
    frame = sys._current_frames().get(main)
    return frame is not None and frame.f_code.co_name == "wait_once"
def other_thread():
    while not inside_the_wait():
        time.sleep(0.001)
    time.sleep(random.uniform(0.005, 0.2))  # anywhere in a slice
    sent[0] = time.perf_counter_ns()
    os.kill(os.getpid(), signal.SIGINT)
def wait_once():
    panel.wait(60000)
for _ in range(int(sys.argv[1])):
    threading.Thread(target=other_thread).start()
    try:
        wait_once()
    except KeyboardInterrupt:
        print(time.perf_counter_ns() - sent[0], flush=True)
