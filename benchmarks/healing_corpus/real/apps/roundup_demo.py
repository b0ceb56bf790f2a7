"""A small Roundup tracker (classic template, sqlite) of a town library's web team, with demo data,
served by roundup-server on loopback as /demo/.

    python roundup_demo.py PORT WORKDIR

Run with the venv's python: roundup-admin and roundup-server are taken from beside it.
CORPUS_VARIANT=pruned: the same tracker after two issues and one user were retired.
"""
import os
import subprocess
import sys
from pathlib import Path

BIN = Path(sys.executable).parent
PORT, WORK = sys.argv[1], Path(sys.argv[2])
HOME = WORK / "tracker"

USERS = [  # username, real name, organisation, address
    ("alice", "Alice Moreno", "Library web team", "alice@example.org"),
    ("bob", "Bob Hartley", "Circulation desk", "bob@example.org"),
    ("carla", "Carla Ruiz", "Library web team", "carla@example.org"),
    ("diego", "Diego Fernández", "Sala infantil", "diego@example.org"),
    ("erin", "Erin Walsh", "Reference desk", "erin@example.org"),
]

ISSUES = [  # title, priority, status, assigned to, nosy, first message (author, text)
    ("Login fails on Safari", "critical", "in-progress", "alice", ["alice", "bob"],
     ("bob", "Patrons on Safari 17 get sent back to the login page after entering their card number.")),
    ("Renewal button does nothing on mobile", "urgent", "chatting", "carla", ["carla", "erin"],
     ("erin", "Tapping Renew on a phone shows no message and the due date stays the same.")),
    ("Overdue notices sent twice", "urgent", "testing", "alice", ["alice", "bob"],
     ("bob", "Several patrons got two overdue emails on Monday morning.")),
    ("Catalogue search ignores accents", "bug", "need-eg", "carla", ["carla", "diego"],
     ("diego", "Searching for \"Garcia\" does not find \"García\".")),
    ("Add opening hours to the footer", "feature", "unread", "", ["erin"],
     ("erin", "The footer should show this week's opening hours.")),
    ("Error al reservar una sala de estudio", "bug", "chatting", "diego", ["diego", "alice"],
     ("diego", "Al reservar una sala para el sábado aparece un error 500.")),
    ("Export loans report as CSV", "feature", "deferred", "bob", ["bob"],
     ("bob", "The monthly loans report is only a PDF; the board wants a CSV too.")),
    ("Cover images missing for new arrivals", "bug", "in-progress", "carla", ["carla"],
     ("alice", "Books added this month show the grey placeholder instead of their cover.")),
    ("Traducir la página de ayuda al español", "wish", "unread", "diego", ["diego"],
     ("diego", "La página de ayuda solo está en inglés.")),
    ("Password reset link expires too soon", "urgent", "done-cbb", "alice", ["alice", "erin"],
     ("erin", "The reset link stops working after five minutes.")),
    ("Holds queue shows wrong position", "bug", "resolved", "bob", ["bob", "carla"],
     ("carla", "A patron third in the queue was shown as first.")),
    ("Dark mode for the catalogue", "wish", "deferred", "", ["erin"],
     ("erin", "Some patrons asked for a dark theme.")),
    ("Event calendar shows last year's dates", "critical", "unread", "erin", ["erin", "alice"],
     ("alice", "The December events page lists the 2025 dates.")),
]

PRUNED_ISSUES = ["Login fails on Safari", "Export loans report as CSV"]
PRUNED_USERS = ["erin"]

SEED = """
import sys
from roundup import instance
from roundup.date import Date
from roundup.password import Password
tracker = instance.open(sys.argv[1])
db = tracker.open('admin')
users = {}
for username, realname, organisation, address in USERS:
    users[username] = db.user.create(username=username, realname=realname, organisation=organisation,
                                     address=address, roles='User', password=Password('demo-pass-123', config=db.config))
users['admin'] = db.user.lookup('admin')
db.user.set(users['admin'], realname='Tracker Admin')
for title, priority, status, assigned, nosy, (author, text) in ISSUES:
    message = db.msg.create(content=text, author=users[author], date=Date('.'))
    values = dict(title=title, priority=db.priority.lookup(priority), status=db.status.lookup(status),
                  nosy=[users[name] for name in nosy], messages=[message])
    if assigned:
        values['assignedto'] = users[assigned]
    db.issue.create(**values)
if PRUNED:
    for title in PRUNED_ISSUES:
        db.issue.retire(db.issue.filter(None, {'title': title})[0])
    for username in PRUNED_USERS:
        db.user.retire(users[username])
db.commit()
db.close()
"""


def main() -> None:
    web = f"http://127.0.0.1:{PORT}/demo/"
    # roundup-admin also looks for templates in its working directory: some releases' wheels put
    # them deep under site-packages, where it does not look
    templates = next(Path(sys.prefix).glob("**/share/roundup/templates/classic")).parent
    subprocess.run([str(BIN / "roundup-admin"), "-i", str(HOME), "install", "classic", "sqlite",
                    f"tracker_web={web},tracker_name=Library Web Tracker,mail_domain=example.org,mail_host=localhost,"
                    f"mail_debug={WORK / 'mail.txt'}"],
                   check=True, stdout=subprocess.DEVNULL, cwd=templates)
    subprocess.run([str(BIN / "roundup-admin"), "-i", str(HOME), "initialise", "demo-pass-123"], check=True)
    pruned = os.getenv("CORPUS_VARIANT") == "pruned"
    script = (f"USERS = {USERS!r}\nISSUES = {ISSUES!r}\nPRUNED_ISSUES = {PRUNED_ISSUES!r}\n"
              f"PRUNED_USERS = {PRUNED_USERS!r}\nPRUNED = {pruned!r}\n" + SEED)
    (WORK / "seed.py").write_text(script, encoding="utf-8")
    subprocess.run([sys.executable, str(WORK / "seed.py"), str(HOME)], check=True)
    # roundup-server will not run as root, and dropping to another user loses the Python under /root:
    # the throw-away demo is served by whoever starts it
    serve = ("import sys\nfrom roundup.scripts import roundup_server\nroundup_server.setuid = lambda user: None\n"
             "sys.argv[0] = 'roundup-server'\nroundup_server.run()\n")
    os.execv(sys.executable, [sys.executable, "-c", serve, "-n", "127.0.0.1", "-p", PORT, "-t", "thread",
                              f"demo={HOME}"])


if __name__ == "__main__":
    main()
