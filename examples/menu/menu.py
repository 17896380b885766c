# menu.py: a list on the panel, moved by the joystick's up and down,
# chosen by its press or by a tap on an item; the frames of menu.cpp.
import lcd2inch
from lcd2inch import Canvas, Input, Panel

ITEMS = ["Clock", "Pictures", "Meter", "Settings", "About"]
TOP, ROW, LEFT = 40, 36, 20


def draw(canvas: Canvas, selected: int, chosen: str) -> None:
    canvas.clear(lcd2inch.WHITE)
    canvas.rectangle(0, 0, canvas.width, 32, lcd2inch.BLUE, fill=True)
    canvas.text(LEFT, 4, "Chose " + chosen if chosen else "Menu", lcd2inch.WHITE)
    for i, item in enumerate(ITEMS):
        y = TOP + i * ROW
        if i == selected:
            canvas.rectangle(8, y, canvas.width - 16, ROW - 4, lcd2inch.YELLOW, fill=True, radius=6)
        canvas.text(LEFT, y + 4, item, lcd2inch.BLACK)


def item_at(y: int) -> int:
    i = (y - TOP) // ROW
    return i if y >= TOP and i < len(ITEMS) else -1


panel = Panel.open()
inp = Input.open(keys=lcd2inch.joystick_preset(), touch="ADS7846 Touchscreen", rotation=3)
canvas = Canvas(rotation=3)  # 320 x 240
selected, touched, chosen = 0, -1, ""
draw(canvas, selected, chosen)
panel.show(canvas)
for e in inp:
    before, was = selected, chosen
    if e.kind in ("key_down", "key_repeat"):
        if e.name == "up" and selected > 0:
            selected -= 1
        elif e.name == "down" and selected + 1 < len(ITEMS):
            selected += 1
        elif e.name == "press" and e.kind == "key_down":
            chosen = ITEMS[selected]
    elif e.kind == "touch_down":
        touched = item_at(e.y)
    elif e.kind == "touch_up" and touched >= 0 and item_at(e.y) == touched:
        selected = touched
        chosen = ITEMS[selected]
    if selected != before or chosen != was:
        print(ITEMS[selected] + (" chosen" if chosen != was else ""), flush=True)
        draw(canvas, selected, chosen)
        panel.show(canvas)
panel.wait(1000)  # the last choice held a moment
