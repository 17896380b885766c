"""What the module's tests share: the source tree, and Python programs run
in a process of their own on the stand-in, since the stand-in's own exits
(LCDSIM_STOP_AFTER, a bad setting) end the interpreter that meets them."""
import os
import subprocess
import sys

import pytest

SOURCE_DIR = os.environ.get("LCD_SOURCE_DIR",
                            os.path.join(os.path.dirname(__file__), "..", ".."))

# The stand-in's settings for a run that writes nothing unless asked and
# never waits.
QUIET_BOARD = {"LCDSIM_VIRTUAL_TIME": "1", "LCDSIM_PNG": "off"}


def run_python(folder, code=None, script=None, env=None):
    """Runs `code` (or the file `script`) with this Python in `folder`;
    returns the completed process, its output as text with its line ends
    as they were ("\r\n" from the library's lines)."""
    environment = {k: v for k, v in os.environ.items() 
                   if not k.startswith("LCDSIM_") and k != "WIRINGPI_CODES"}
    environment.update(QUIET_BOARD)
    environment.update(env or {})
    command = [sys.executable, script] if script else [sys.executable, "-c", code]
    run = subprocess.run(command, cwd=folder, env=environment, capture_output=True, timeout=300)
    run.stdout = run.stdout.decode(errors="replace")
    run.stderr = run.stderr.decode(errors="replace")
    return run


@pytest.fixture
def source_dir():
    return SOURCE_DIR
