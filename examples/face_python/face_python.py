# face_python.py: a greeting, then a band pushed as a change only.
import lcd2inch
from lcd2inch import Canvas, Colour, Panel

panel = Panel.open()
canvas = Canvas(rotation=3)  # 320 x 240
canvas.circle(160, 120, 90, lcd2inch.BLUE, width=3)
canvas.text(109, 108, "Hello!", lcd2inch.RED)
panel.show(canvas)
panel.wait(1000)
canvas.rectangle(0, 200, 320, 240, Colour.from_rgb(255, 128, 0), fill=True)
panel.show_changes(canvas)
panel.wait(1000)
