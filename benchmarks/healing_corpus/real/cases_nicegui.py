"""NiceGUI (the Trackwise task tracker of apps/nicegui_demo.py: dashboard, tasks, tasks searched for "app" with
the status "Open", the new-task dialog, a task, a task's edit form, the team): page objects and steps written
against 1.2 and 1.4, healed on 1.4 and 3.4. "pruned": the same release after the tasks "Password reset email
not sent" (3) and "Revisar los textos del registro" (10) were deleted and Tom Okafor left the team, his tasks
handed to Marco Bellini."""

PAIRS = {"a": ("1.2", "1.4"), "b": ("1.4", "3.4"), "c": ("1.2", "3.4")}


def case(pair, page, po, element, selector, action, step, target=None, value="", after_page=None, lang="en",
         notes=""):
    old, new = PAIRS[pair]
    return {"id": f"ng-{pair}-{page}-{element}".replace("_", "-"), "app": "nicegui", "pair": f"{old}->{new}",
            "before": f"nicegui-{old}-{page}", "after": f"nicegui-{new}-{after_page or page}", "page": po,
            "element": element, "failed_selector": selector, "action": action, "value": value, "step": step,
            "target": target, "family": "real-release", "lang": lang, "notes": notes}


TASK_GONE = "the task was deleted; the other tasks' rows remain"
MEMBER_GONE = "the member left the team; the other members remain"

CASES = [
    # the dashboard (/)
    case("a", "dashboard", "DashboardPage", "page_title", "//div[@id='11'][@class='text-h4']", "text",
         'Then the page title is "Dashboard"', ".nicegui-content > .text-h4"),
    case("a", "dashboard", "DashboardPage", "open_tasks_figure",
         "//div[@class='nicegui-row']/div[contains(@class,'stat-card')][1]/div[@class='text-h5']", "text",
         'Then the "Open" figure shows "5"', ".stat-card:has(.text-subtitle2:text-is('Open')) .text-h5"),
    case("a", "dashboard", "DashboardPage", "team_nav_link",
         "//header[@class='q-header q-layout__section--marginal fixed-top nicegui-header items-center "
         "justify-between']//a[text()='Team']", "click", 'When I go to "Team" in the header',
         "header a[href='/team']"),
    case("c", "dashboard", "DashboardPage", "start_login_task_button", "button[id='32']", "click",
         'When I start the task "Login fails on Safari"',
         ".task-card:has(a:text-is('Login fails on Safari')) button"),
    case("c", "dashboard", "DashboardPage", "release_notes_toggle",
         "//div[@class='q-expansion-item q-item-type q-expansion-item--collapsed q-expansion-item--standard']"
         "//div[@role='button']", "click", 'When I open the "Release notes"',
         ".q-expansion-item:has-text('Release notes') [role=button]"),
    case("b", "dashboard", "DashboardPage", "start_password_reset_button",
         "//div[contains(@class,'task-card')][.//a[text()='Password reset email not sent']]//button", "click",
         'When I start the task "Password reset email not sent"', after_page="pruned-dashboard", notes=TASK_GONE),
    case("a", "dashboard", "DashboardPage", "revisar_textos_link", "a.nicegui-link[href='/task/10']", "click",
         'Cuando abro la tarea "Revisar los textos del registro"', after_page="pruned-dashboard", lang="es",
         notes=TASK_GONE),
    case("c", "dashboard", "DashboardPage", "password_reset_priority_badge",
         "//a[text()='Password reset email not sent']/following-sibling::div[@role='status']", "text",
         'Then the task "Password reset email not sent" has the priority "High"', after_page="pruned-dashboard",
         notes=TASK_GONE),
    # the tasks (/tasks)
    case("a", "tasks", "TasksPage", "search_box", "//div[@id='12']//input[@aria-label='Search tasks']", "fill",
         'When I search the tasks for "login"', "input[aria-label='Search tasks']", "login"),
    case("b", "tasks", "TasksPage", "status_filter",
         "//div[text()='Status']/preceding-sibling::div[contains(@class,'q-field__native')]", "click",
         'When I filter the tasks by the status "Blocked"',
         "label.q-select:has(.q-field__label:text-is('Status')) .q-field__native"),
    case("b", "tasks", "TasksPage", "project_filter_value",
         "//label[contains(@class,'q-select')][.//div[text()='Project']]//span[not(@class)]", "text",
         'Then the project filter shows "All projects"',
         "label.q-select:has(.q-field__label:text-is('Project')) .q-field__native > span"),
    case("c", "tasks", "TasksPage", "hide_done_checkbox", "div[id='17'][role=checkbox]", "click",
         "When I hide the done tasks", ".q-checkbox:has-text('Hide done tasks')"),
    case("c", "tasks", "TasksPage", "new_task_button", "button[id='32']", "click", 'When I click "New task"',
         "button:has-text('New task')"),
    case("a", "tasks", "TasksPage", "password_reset_checkbox",
         "//tr[td/a[text()='Password reset email not sent']]//div[@role='checkbox']", "click",
         'When I select the task "Password reset email not sent"', after_page="pruned-tasks", notes=TASK_GONE),
    case("c", "tasks", "TasksPage", "password_reset_assignee", "//tbody/tr[td[2][text()='3']]/td[5]", "text",
         'Then the task "3" is assigned to "Marco Bellini"', after_page="pruned-tasks", notes=TASK_GONE),
    case("b", "tasks", "TasksPage", "revisar_textos_link", "//tbody//a[@href='/task/10']", "click",
         'Cuando abro la tarea "Revisar los textos del registro"', after_page="pruned-tasks", lang="es",
         notes=TASK_GONE),
    # the tasks searched for "app", status "Open" (/tasks?q=app&status=Open)
    case("b", "tasks-search", "TaskSearchPage", "revisar_result_priority",
         "//tr[td/a[text()='Revisar los textos del registro']]/td[7]", "text",
         'Entonces la tarea "Revisar los textos del registro" tiene la prioridad "Low"',
         after_page="pruned-tasks-search", lang="es", notes=TASK_GONE),
    case("c", "tasks-search", "TaskSearchPage", "password_reset_result_due",
         "//tr[.//a[@href='/task/3']]/td[last()]", "text",
         'Then the result "Password reset email not sent" is due "2024-06-04"', after_page="pruned-tasks-search",
         notes=TASK_GONE),
    # the new-task dialog, opened on /tasks
    case("a", "new-task", "NewTaskDialog", "title_input", "input[list='23-datalist']", "fill",
         'When I enter the task title "Update the privacy policy"', ".q-dialog input[aria-label='Title']",
         "Update the privacy policy"),
    case("b", "new-task", "NewTaskDialog", "priority_value",
         "//div[@role='dialog']//label[.//div[text()='Priority']]//div[@class='q-field__native row items-center']"
         "/span[not(@class)]", "text", 'Then the priority field shows "Medium"',
         ".q-dialog label.q-select:has(.q-field__label:text-is('Priority')) .q-field__native > span"),
    case("c", "new-task", "NewTaskDialog", "create_task_button", "button[id='30']", "click",
         "When I submit the new task", ".q-dialog button:has-text('Create task')"),
    # a task (/task/4)
    case("a", "task", "TaskPage", "task_title", "//div[@id='12'][@class='text-h4']", "text",
         'Then the task title is "Redesign onboarding screens"', ".nicegui-content > .text-h4"),
    case("a", "task", "TaskPage", "assignee_value",
         "//div[@class='q-tab-panel']//div[text()='Assignee']/following-sibling::div[1]", "text",
         'Then the task is assigned to "Priya Raman"', ".q-tab-panel .nicegui-grid > div:text-is('Assignee') + div"),
    case("a", "task", "TaskPage", "delete_button", "//div[@id='43']/button[3]", "click",
         'When I delete the task "Redesign onboarding screens"', "button:has-text('Delete')"),
    # a task's edit form (/task/7/edit)
    case("b", "task-edit", "EditTaskPage", "due_date_field", "//div[text()='Due date']/preceding-sibling::input",
         "fill", 'When I set the due date to "2024-06-28"', "input[aria-label='Due date']", "2024-06-28"),
    case("c", "task-edit", "EditTaskPage", "estimate_field", "input[type=number][id^='f_']", "fill",
         'When I set the estimate to "3" hours', "input[aria-label='Estimate (hours)']", "3"),
    case("b", "task-edit", "EditTaskPage", "status_value",
         "//div[@class='q-field__label no-pointer-events absolute ellipsis'][text()='Status']"
         "/preceding-sibling::div[1]/span", "text", 'Then the status field shows "Open"',
         ".edit-form label.q-select:has(.q-field__label:text-is('Status')) .q-field__native > span"),
    case("b", "task-edit", "EditTaskPage", "description_field",
         "label.q-textarea .q-field__control-container > textarea:first-child", "fill",
         'When I replace the description with "Waiting for the final prices"', ".edit-form textarea",
         "Waiting for the final prices"),
    case("c", "task-edit", "EditTaskPage", "save_button", "//div[@id='22']/button", "click",
         'When I click "Save changes"', "button:has-text('Save changes')"),
    # the team (/team)
    case("b", "team", "TeamPage", "name_column_header",
         "div.ag-theme-balham .ag-header-cell[col-id=name] span[ref=eText]", "text",
         'Then the first column of the team grid is "Name"', ".ag-header-cell[col-id=name] .ag-header-cell-text"),
    case("c", "team", "TeamPage", "priya_location_cell", ".ag-theme-balham .ag-row[row-id='4'] .ag-cell[col-id='location']",
         "text", 'Then "Priya Raman" works from "Pune"', ".ag-row[row-id='4'] .ag-cell[col-id='location']"),
    case("b", "team", "TeamPage", "tom_okafor_email_cell",
         "//div[@role='treegrid']//div[@role='row'][div[@col-id='name'][text()='Tom Okafor']]/div[@col-id='email']",
         "text", 'Then the email of "Tom Okafor" is "tom.okafor@example.com"', after_page="pruned-team",
         notes=MEMBER_GONE),
    case("c", "team", "TeamPage", "tom_okafor_open_tasks",
         "//div[@role='row'][div[@col-id='name' and text()='Tom Okafor']]/div[@col-id='open']", "text",
         'Then "Tom Okafor" has "2" open tasks', after_page="pruned-team", notes=MEMBER_GONE),
    case("a", "team", "TeamPage", "remove_tom_okafor_button",
         "//div[contains(@class,'member-row')][div[text()='Tom Okafor']]/button", "click",
         'When I remove "Tom Okafor" from the team', after_page="pruned-team", notes=MEMBER_GONE),
]
