"""A small team's task tracker written with NiceGUI, the same code for every release captured.

    python nicegui_demo.py PORT

Serves on loopback: Dashboard (/: figures, the open tasks as cards with a button each, a folded
note), Tasks (/tasks?q=...&status=...: a search box, status, project and assignee filters, the task
table with a checkbox per row and a link per title, a "New task" button opening a dialog with a
form), a task (/task/ID: its fields, tabs of details, comments and history, a folded activity log,
Edit / Mark as done / Delete buttons), a task's edit form (/task/ID/edit) and Team (/team: the
members in a grid, a button per member, an invite form). A header with the app's name and
navigation links on every page. Everything is served by the app itself: nothing leaves the machine.
CORPUS_VARIANT=pruned: the same tracker after two tasks were deleted and a member left the team,
their tasks handed over.
"""
import os
import sys

from nicegui import ui

PRUNED = os.getenv("CORPUS_VARIANT") == "pruned"

MEMBERS = [  # id, name, role, email, location
    (1, "Hannah Whitfield", "Product owner", "hannah.whitfield@example.com", "Leeds"),
    (2, "Marco Bellini", "Backend developer", "marco.bellini@example.it", "Turin"),
    (3, "Lucía Fernández", "Frontend developer", "lucia.fernandez@example.es", "Madrid"),
    (4, "Tom Okafor", "QA engineer", "tom.okafor@example.com", "London"),
    (5, "Priya Raman", "Designer", "priya.raman@example.in", "Pune"),
    (6, "Diego Alvarado", "DevOps engineer", "diego.alvarado@example.mx", "Monterrey"),
]
TASKS = [  # id, title, project, assignee id, status, priority, due, estimate (h)
    (1, "Login fails on Safari", "Web app", 3, "Open", "High", "2024-06-03", 5),
    (2, "Add CSV export to reports", "Web app", 2, "In progress", "Medium", "2024-06-10", 8),
    (3, "Password reset email not sent", "Web app", 2, "Open", "High", "2024-06-04", 3),
    (4, "Redesign onboarding screens", "Mobile app", 5, "In progress", "Medium", "2024-06-14", 13),
    (5, "Crash when rotating the tablet", "Mobile app", 4, "Open", "High", "2024-06-05", 5),
    (6, "Push notifications arrive twice", "Mobile app", 6, "Blocked", "Medium", "2024-06-12", 3),
    (7, "Traducir la página de precios", "Web app", 3, "Open", "Low", "2024-06-20", 2),
    (8, "Upgrade the database to Postgres 16", "Infrastructure", 6, "In progress", "High", "2024-06-07", 8),
    (9, "Nightly backups to a second region", "Infrastructure", 6, "Done", "Medium", "2024-05-28", 5),
    (10, "Revisar los textos del registro", "Mobile app", 5, "Open", "Low", "2024-06-21", 2),
    (11, "Flaky checkout test in CI", "Infrastructure", 4, "Blocked", "Medium", "2024-06-09", 3),
    (12, "Dark mode for the settings page", "Web app", 3, "Done", "Low", "2024-05-30", 5),
]
COMMENTS = {  # task id: (author, text)
    4: [("Hannah Whitfield", "Please keep the three-step flow from the last user test."),
        ("Priya Raman", "First drafts are in the design file, page 'Onboarding v2'.")],
    7: [("Lucía Fernández", "Empiezo cuando el equipo de marketing cierre los precios.")],
}
if PRUNED:  # two tasks deleted; Tom Okafor left the team and his open task went to Marco Bellini
    TASKS = [t for t in TASKS if t[0] not in (3, 10)]
    MEMBERS = [m for m in MEMBERS if m[0] != 4]
    TASKS = [t[:3] + ((2,) if t[3] == 4 else (t[3],)) + t[4:] for t in TASKS]

STATUSES = ["Open", "In progress", "Blocked", "Done"]
PROJECTS = ["Web app", "Mobile app", "Infrastructure"]
COLOURS = {"Open": "primary", "In progress": "orange", "Blocked": "negative", "Done": "positive"}


def member(member_id):
    return next((m for m in MEMBERS if m[0] == member_id), (0, "Unassigned", "", "", ""))


def header(active):
    with ui.header().classes("items-center justify-between"):
        ui.label("Trackwise").classes("text-h6")
        with ui.row().classes("items-center"):
            for text, target in (("Dashboard", "/"), ("Tasks", "/tasks"), ("Team", "/team")):
                link = ui.link(text, target).classes("text-white no-underline px-2")
                if text == active:
                    link.classes("text-bold")
            ui.label("hannah.whitfield@example.com").classes("text-caption")


@ui.page("/", title="Dashboard · Trackwise")
def dashboard():
    header("Dashboard")
    ui.label("Dashboard").classes("text-h4")
    with ui.row():
        for label, count in (("Open", sum(t[4] == "Open" for t in TASKS)),
                             ("In progress", sum(t[4] == "In progress" for t in TASKS)),
                             ("Blocked", sum(t[4] == "Blocked" for t in TASKS)),
                             ("Done this week", sum(t[4] == "Done" for t in TASKS))):
            with ui.card().classes("stat-card"):
                ui.label(label).classes("text-subtitle2")
                ui.label(str(count)).classes("text-h5")
    ui.label("Open tasks").classes("text-h6")
    with ui.column():
        for task in TASKS:
            if task[4] != "Open":
                continue
            with ui.card().classes("task-card"):
                with ui.row().classes("items-center"):
                    ui.link(task[1], f"/task/{task[0]}")
                    ui.badge(task[5], color="negative" if task[5] == "High" else "grey")
                    ui.label(f"{member(task[3])[1]} · due {task[6]}").classes("text-caption")
                    ui.button("Start", on_click=lambda: None)
    with ui.expansion("Release notes", icon="info"):
        ui.label("Version 2.3 is planned for June 17. Blocked tasks are reviewed every Monday at 10:00.")
    ui.button("Refresh", on_click=lambda: None)


def new_task_dialog():
    with ui.dialog() as dialog, ui.card():
        ui.label("New task").classes("text-h6")
        ui.input("Title", placeholder="What needs doing?")
        ui.select(PROJECTS, label="Project", value="Web app")
        ui.select({m[0]: m[1] for m in MEMBERS}, label="Assignee")
        ui.select(["High", "Medium", "Low"], label="Priority", value="Medium")
        ui.textarea("Description")
        with ui.row():
            ui.button("Cancel", on_click=dialog.close).props("flat")
            ui.button("Create task", on_click=dialog.close)
    return dialog


@ui.page("/tasks", title="Tasks · Trackwise")
def tasks(q: str = "", status: str = "All"):
    header("Tasks")
    ui.label("Tasks").classes("text-h4")
    with ui.row().classes("items-end"):
        ui.input("Search tasks", value=q, placeholder="Title or project")
        ui.select(["All"] + STATUSES, label="Status", value=status).classes("w-32")
        ui.select(["All projects"] + PROJECTS, label="Project", value="All projects")
        ui.select(["Anyone"] + [m[1] for m in MEMBERS], label="Assignee", value="Anyone").classes("w-40")
        ui.checkbox("Hide done tasks")
    rows = [{"id": t[0], "title": t[1], "project": t[2], "assignee": member(t[3])[1], "status": t[4],
             "priority": t[5], "due": t[6]}
            for t in TASKS if (not q or q.lower() in (t[1] + " " + t[2]).lower()) and status in ("All", t[4])]
    columns = [{"name": name, "label": label, "field": name, "align": "left", "sortable": name != "title"}
               for name, label in (("id", "#"), ("title", "Title"), ("project", "Project"),
                                   ("assignee", "Assignee"), ("status", "Status"), ("priority", "Priority"),
                                   ("due", "Due"))]
    table = ui.table(columns=columns, rows=rows, row_key="id", selection="multiple", title="All tasks")
    table.add_slot("body-cell-title", '<q-td :props="props"><a :href="\'/task/\' + props.row.id">'
                                      "{{ props.value }}</a></q-td>")
    ui.label(f"{len(rows)} of {len(TASKS)} tasks").classes("text-caption")
    dialog = new_task_dialog()
    with ui.row():
        ui.button("New task", icon="add", on_click=dialog.open)
        ui.button("Export CSV", on_click=lambda: None).props("outline")


@ui.page("/task/{task_id}", title="Task · Trackwise")
def task(task_id: int):
    header("Tasks")
    record = next(t for t in TASKS if t[0] == task_id)
    ui.link("← All tasks", "/tasks")
    ui.label(record[1]).classes("text-h4")
    with ui.row().classes("items-center"):
        ui.badge(record[4], color=COLOURS[record[4]])
        ui.label(f"#{record[0]} · {record[2]}").classes("text-caption")
    with ui.tabs() as tabs:
        ui.tab("Details")
        ui.tab("Comments")
        ui.tab("History")
    with ui.tab_panels(tabs, value="Details"):
        with ui.tab_panel("Details"):
            with ui.grid(columns=2):
                for label, value in (("Assignee", member(record[3])[1]), ("Priority", record[5]),
                                     ("Due date", record[6]), ("Estimate", f"{record[7]} h"), ("Project", record[2])):
                    ui.label(label).classes("text-bold")
                    ui.label(value)
        with ui.tab_panel("Comments"):
            for author, text in COMMENTS.get(task_id, []):
                ui.label(f"{author}: {text}")
            ui.textarea("Add a comment")
            ui.button("Post comment", on_click=lambda: None)
        with ui.tab_panel("History"):
            ui.label(f"Created by Hannah Whitfield on 2024-05-20; status {record[4]}.")
    with ui.expansion("Activity log", icon="history"):
        ui.label("2024-05-21 Priya Raman changed the due date.")
        ui.label("2024-05-22 Hannah Whitfield raised the priority.")
    with ui.row():
        ui.button("Edit", icon="edit", on_click=lambda: ui.open(f"/task/{task_id}/edit")
                  if hasattr(ui, "open") else ui.navigate.to(f"/task/{task_id}/edit"))
        ui.button("Mark as done", on_click=lambda: None).props("outline")
        ui.button("Delete", color="negative", on_click=lambda: None).props("flat")


@ui.page("/task/{task_id}/edit", title="Edit task · Trackwise")
def edit_task(task_id: int):
    header("Tasks")
    record = next(t for t in TASKS if t[0] == task_id)
    ui.label(f"Edit task #{record[0]}").classes("text-h4")
    with ui.card().classes("edit-form"):
        ui.input("Title", value=record[1])
        ui.select(PROJECTS, label="Project", value=record[2])
        ui.select({m[0]: m[1] for m in MEMBERS}, label="Assignee", value=record[3])
        ui.select(STATUSES, label="Status", value=record[4])
        ui.select(["High", "Medium", "Low"], label="Priority", value=record[5])
        ui.input("Due date", value=record[6])
        ui.number("Estimate (hours)", value=record[7])
        ui.textarea("Description", value="Steps to reproduce are in the linked support ticket.")
        ui.checkbox("Notify the assignee", value=True)
        with ui.row():
            ui.button("Save changes", on_click=lambda: None)
            ui.link("Cancel", f"/task/{task_id}")


@ui.page("/team", title="Team · Trackwise")
def team():
    header("Team")
    ui.label("Team").classes("text-h4")
    ui.aggrid({
        "columnDefs": [{"headerName": "Name", "field": "name"}, {"headerName": "Role", "field": "role"},
                       {"headerName": "Email", "field": "email"}, {"headerName": "Location", "field": "location"},
                       {"headerName": "Open tasks", "field": "open"}],
        "rowData": [{"name": m[1], "role": m[2], "email": m[3], "location": m[4],
                     "open": sum(t[3] == m[0] and t[4] != "Done" for t in TASKS)} for m in MEMBERS],
    }).classes("team-grid").style("height: 300px")
    ui.label("Members").classes("text-h6")
    for m in MEMBERS:
        with ui.row().classes("items-center member-row"):
            ui.label(m[1])
            ui.label(m[2]).classes("text-caption")
            ui.button("Remove", on_click=lambda: None).props("flat dense")
    with ui.expansion("Invite a member", icon="person_add", value=True):
        ui.input("Email address", placeholder="name@example.com")
        ui.select(["Developer", "Designer", "QA engineer", "Product owner"], label="Role")
        ui.button("Send invitation", on_click=lambda: None)


if __name__ in {"__main__", "__mp_main__"}:
    ui.run(host="127.0.0.1", port=int(sys.argv[1]), reload=False, show=False, title="Trackwise")
