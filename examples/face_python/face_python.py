# face_python.py: a greeting, then a band pushed as a change only.
import lcd2inch
from lcd2inch import Canvas, Panel

panel = Panel.open()
canvas = Canvas()  # 320 x 240, turned as the demo's
canvas.circle(160, 120, 90, lcd2inch.BLUE, line_width=3)
canvas.text(160, 104, "Hello!", lcd2inch.RED, size=28, align="centre")
panel.show(canvas)
panel.wait(1000)
canvas.rectangle(0, 200, 320, 40, (255, 128, 0), fill=True)
panel.show_changes(canvas)
panel.wait(1000)
