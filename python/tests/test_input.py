"""lcd2inch.Input on the stand-in: a scripted session (LCDSIM_INPUT) through
wait(), poll() and the iterator, each in a process of its own; the
interpreter lock let go while a wait waits; every name documented."""
import textwrap

import pytest

import lcd2inch
from conftest import run_python

SESSION = """\
100 key up down
180 key up up
200 touch 10 20 down
210 touch 30 20 move
220 touch 30 20 up
"""


def run_session(tmp_path, code, script=SESSION, env=None):
    (tmp_path / "input.txt").write_text(script)
    return run_python(str(tmp_path), textwrap.dedent(code),
                      env={"LCDSIM_INPUT": str(tmp_path / "input.txt"), **(env or {})})


def test_iterator_gives_the_session_in_order_at_the_rotation(tmp_path):
    run = run_session(tmp_path, """\
        import lcd2inch
        inp = lcd2inch.Input.open(keys={"up": 6, "down": 19}, touch="script", rotation=1)
        for e in inp:
            print(e.time, e.kind, e.name, e.x, e.y)
        """)
    assert run.stderr == ""
    # Rotation 1: canvas (x, y) = (native y, 239 - native x).
    assert run.stdout == ("105 key_down up 0 0\n185 key_up up 0 0\n200 touch_down  20 229\n"
                          "210 touch_move  20 209\n220 touch_up  20 209\n")


def test_wait_with_a_timeout_and_poll(tmp_path):
    run = run_session(tmp_path, """\
        import lcd2inch
        inp = lcd2inch.Input.open(keys={"up": 6})
        print(inp.poll())
        print(inp.wait(timeout=50), inp.now())
        print(repr(inp.wait(timeout=100)), inp.now())
        print(inp.wait(timeout=1000), inp.ended, inp.fileno() >= 0)
        """)
    assert run.stdout == ("None\nNone 50\n<Event key_down up at 105 ms> 105\n"
                          "<Event key_up up at 185 ms> False True\n")


def test_timeout_is_how_long_a_select_may_sleep(tmp_path):
    # The script's next line, then the key settling after its debounce,
    # then the held key's repeat; none once nothing is pending.
    run = run_session(tmp_path, """\
        import lcd2inch
        inp = lcd2inch.Input.open(keys={"up": 6}, repeat_delay=300, repeat_interval=100)
        print(inp.timeout())
        print(inp.wait(timeout=100), inp.timeout())
        print(inp.wait(timeout=10), inp.timeout())
        print(inp.wait(timeout=1000), inp.timeout())
        """, script="100 key up down\n")
    assert run.stderr == ""
    assert run.stdout == "100\nNone 5\n<Event key_down up at 105 ms> 300\n<Event key_repeat up at 405 ms> 100\n"


def test_read_keys_over_the_preset_and_its_refusal(tmp_path):
    (tmp_path / "keys.txt").write_text("up 17  # moved\nkey3 none\n")
    (tmp_path / "bad.txt").write_text("up seventeen\n")
    run = run_session(tmp_path, f"""\
        import lcd2inch
        keys = lcd2inch.read_keys("{tmp_path}/keys.txt", lcd2inch.joystick_preset())
        print(sorted(keys.items()))
        print(lcd2inch.read_keys("{tmp_path}/keys.txt"))
        try:
            lcd2inch.read_keys("{tmp_path}/bad.txt")
        except OSError as e:
            print(e)
        """)
    assert run.stderr == ""
    assert run.stdout == ("[('down', 19), ('key1', 21), ('key2', 20), ('left', 5), ('press', 13), "
                          "('right', 26), ('up', 17)]\n{'up': 17}\n"
                          f"keys {tmp_path}/bad.txt line 1: not \"NAME LINE\" (a line of 0 to 65535, or none)\n")


def test_malformed_script_is_an_os_error_with_its_line(tmp_path):
    run = run_session(tmp_path, """\
        import lcd2inch
        try:
            lcd2inch.Input.open(keys={"up": 6})
        except OSError as e:
            print(e)
        """, script="100 key up down\n100 key up sideways\n")
    assert run.stdout == (f"LCDSIM_INPUT {tmp_path}/input.txt line 2: not \"TIME key NAME down|up\", "
                          "\"TIME touch X Y down|move|up\" or \"TIME unplug\"\n")


def test_bad_rotation_is_a_value_error():
    with pytest.raises(ValueError, match="^a rotation is 0 to 3, not 4$"):
        lcd2inch.Input.open(keys={"up": 6}, rotation=4)


@pytest.mark.parametrize("times", [{"debounce": -1}, {"repeat_delay": -5}, {"repeat_interval": 2**32}])
def test_a_time_out_of_range_is_a_value_error(times):
    with pytest.raises(ValueError, match="^debounce, repeat_delay and repeat_interval are 0 to 4294967295 ms$"):
        lcd2inch.Input.open(keys={"up": 6}, **times)


def test_wait_lets_other_threads_run(tmp_path):
    # On real time, with no switch of threads but where the lock is let
    # go: the counting thread moves only while the main thread waits.
    run = run_session(tmp_path, """\
        import sys, threading, time
        import lcd2inch
        inp = lcd2inch.Input.open(keys={"up": 6})
        counted = [0]
        stop = False
        def count():
            while not stop:
                counted[0] += 1
                time.sleep(0.001)
        sys.setswitchinterval(1000)
        t = threading.Thread(target=count)
        t.start()
        before = counted[0]
        inp.wait(timeout=2000)
        after = counted[0]
        stop = True
        t.join()
        print(after > before)
        """, script="", env={"LCDSIM_VIRTUAL_TIME": "0"})
    assert run.stdout == "True\n", run.stderr


def test_every_name_is_documented():
    for name in ("open", "wait", "poll", "fileno", "timeout", "ended", "now", "__iter__", "__next__"):
        assert getattr(lcd2inch.Input, name).__doc__, name
    for name in ("kind", "name", "x", "y", "time", "__repr__"):
        assert getattr(lcd2inch.Event, name).__doc__, name
    assert lcd2inch.Input.__doc__ and lcd2inch.Event.__doc__ and lcd2inch.joystick_preset.__doc__
    assert lcd2inch.joystick_preset() == {"up": 6, "down": 19, "left": 5, "right": 26,
                                          "press": 13, "key1": 21, "key2": 20, "key3": 16}
