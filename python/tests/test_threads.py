"""The panel's wait lets other threads run (the interpreter lock let go)
and ends with KeyboardInterrupt on Ctrl-C, in a process of its own on the
stand-in's real clock. The other thread acts once it has seen the main
thread inside the wait twice, a sleep apart: with the lock held through the
wait it could not see it there at all, and the wait would run its minute."""
import textwrap

from conftest import run_python

WAIT_LINE = 19  # the line of panel.wait below, where the traceback ends

WAITING = textwrap.dedent('''\
    import os, signal, sys, threading, time, traceback
    import lcd2inch
    panel = lcd2inch.Panel.open(quiet=True)
    main = threading.main_thread().ident
    event = threading.Event()

    def inside_the_wait():
        frame = sys._current_frames().get(main)
        return frame is not None and frame.f_lineno == {line}

    def other_thread():
        while not (inside_the_wait() and (time.sleep(0.05) or inside_the_wait())):
            time.sleep(0.01)
        event.set()
        os.kill(os.getpid(), signal.SIGINT)

    threading.Thread(target=other_thread, daemon=True).start()
    try:
        panel.wait(60000)
        print("waited the whole minute")
    except KeyboardInterrupt as interrupt:
        print("KeyboardInterrupt at line", traceback.extract_tb(interrupt.__traceback__)[-1].lineno)
    print("event set:", event.is_set())
    ''').format(line=WAIT_LINE)


def test_another_thread_runs_while_the_main_thread_waits_and_ctrl_c_ends_the_wait(tmp_path):
    assert WAITING.splitlines()[WAIT_LINE - 1].strip() == "panel.wait(60000)"
    run = run_python(tmp_path, WAITING, env={"LCDSIM_VIRTUAL_TIME": "0", "LCDSIM_RECORD": "record.txt"})
    assert run.returncode == 0, run.stderr
    assert run.stdout.splitlines() == [f"KeyboardInterrupt at line {WAIT_LINE}", "event set: True"]
    # The minute was waited in slices, Ctrl-C acted on between them: the
    # board saw no delay of a minute, and some of a slice.
    delays = [line for line in (tmp_path / "record.txt").read_text().splitlines()
              if line.startswith("delay ")]
    assert "delay ms=60000" not in delays and "delay ms=20" in delays, delays
