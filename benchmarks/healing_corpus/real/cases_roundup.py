"""Roundup issue tracker (classic template, sqlite: the library web team's tracker of
apps/roundup_demo.py, signed in as admin): page objects and steps written against 2.1.0 and 2.4.0,
healed on 2.4.0 and 2.6.0. "pruned": the same release after the issues "Login fails on Safari" (1)
and "Export loans report as CSV" (7) and the user "erin" (7) were retired."""

PAIRS = {"a": ("roundup-2.1.0", "roundup-2.4.0"), "b": ("roundup-2.4.0", "roundup-2.6.0"),
         "c": ("roundup-2.1.0", "roundup-2.6.0")}


def case(pair, page, po, element, selector, action, step, target=None, value="", after_page=None, notes=""):
    old, new = PAIRS[pair]
    return {"id": f"ru-{pair}-{page}-{element}".replace("_", "-"), "app": "roundup",
            "pair": f"{old.split('-')[-1]}->{new.split('-')[-1]}",
            "before": f"{old}-{page}", "after": f"{new}-{after_page or page}", "page": po, "element": element,
            "failed_selector": selector, "action": action, "value": value, "step": step, "target": target,
            "family": "real-release", "lang": "en", "notes": notes}


SAFARI_ROW = "//tr[td/a[text()='Login fails on Safari']]"

CASES = [
    # issue index (all issues grouped by priority)
    case("b", "issues", "IssueListPage", "create_new_issue_link", "td.sidebar a[href='issue?@template=item']", "click",
         "When I create a new issue from the sidebar", "nav a[href='issue?@template=item']"),
    case("c", "issues", "IssueListPage", "user_list_link", "//td[@class='sidebar']//a[text()='User List']", "click",
         'When I click "User List"', "nav a[href='user']"),
    case("b", "issues", "IssueListPage", "spanish_issue_link", "td.content a[href='issue6']", "click",
         'When I open the issue "Error al reservar una sala de estudio"', "main a[href='issue6']"),
    case("c", "issues", "IssueListPage", "download_csv_link", "td.content > a[href*='export_csv']", "click",
         "When I download the issue list as CSV", "main > a[href*='@action=export_csv']"),
    case("b", "issues", "IssueListPage", "redisplay_button",
         "//td[@class='content']//form[@class='index-controls']//input[@value='Redisplay']", "click",
         "When I press Redisplay", "form.index-controls input[value='Redisplay']"),
    case("c", "issues", "IssueListPage", "quick_search_box", "div#searchbox input[name='@search_text']", "fill",
         'When I search all issues for "Safari"', "#searchbox #search-text", "Safari"),
    case("a", "issues", "IssueListPage", "safari_issue_link", "a[href='issue1']", "click",
         'When I open the issue "Login fails on Safari"', after_page="pruned-issues",
         notes="the issue was retired; the other critical issue is still there"),
    case("b", "issues", "IssueListPage", "login_fails_on_safari", "text=Login fails on Safari", "click",
         'When I open the issue "Login fails on Safari"', after_page="pruned-issues", notes="the issue was retired"),
    case("c", "issues", "IssueListPage", "safari_assignee", f"{SAFARI_ROW}/td[6]", "text",
         'Then the issue "Login fails on Safari" is assigned to "alice"', after_page="pruned-issues",
         notes="the issue was retired; alice's other issues are there"),
    case("a", "issues", "IssueListPage", "safari_status", f"{SAFARI_ROW}/td[4]", "text",
         'Then the issue "Login fails on Safari" is "in-progress"', after_page="pruned-issues",
         notes="the issue was retired; another issue is in progress"),
    case("b", "issues", "IssueListPage", "export_csv_issue_link", "//a[text()='Export loans report as CSV']", "click",
         'When I open the issue "Export loans report as CSV"', after_page="pruned-issues",
         notes="the issue was retired; the page's own CSV download link stays"),
    case("c", "issues", "IssueListPage", "export_csv_issue_status",
         "//a[text()='Export loans report as CSV']/../following-sibling::td[1]", "text",
         'Then the issue "Export loans report as CSV" is "deferred"', after_page="pruned-issues",
         notes="the issue was retired; another feature request and a deferred wish are there"),
    # one issue (issue4, "Catalogue search ignores accents")
    case("a", "issue", "IssuePage", "superseder_list_link", "a.classhelp[onclick*='property=superseder']", "click",
         "When I open the list of issues to pick the superseder",
         "roundup-classhelper a.classhelp[href*='property=superseder']"),
    case("a", "issue", "IssuePage", "keyword_list_link",
         "//a[contains(@onclick,'property=keyword') and text()='(list)']", "click",
         "When I open the list of keywords", "roundup-classhelper a.classhelp[href*='property=keyword']"),
    case("b", "issue", "IssuePage", "page_title", "td.page-header-top #body-title h2", "text",
         'Then the page title is "Issue4 Editing"', "#body-title h2"),
    case("b", "issue", "IssuePage", "change_note_field", "table.body textarea[name='@note']", "fill",
         'When I add the note "Fixed in the search index"', "textarea[name='@note']", "Fixed in the search index"),
    case("c", "issue", "IssuePage", "your_details_link", "//td[@class='sidebar']//a[text()='Your Details']", "click",
         "When I open my own details", "nav a[href='user1']"),
    # the search page
    case("b", "search", "IssueSearchPage", "search_button", "td.content input[type='submit'][value='Search']", "click",
         "When I run the search", "form[name='itemSynopsis'] input[type='submit'][value='Search']"),
    case("c", "search", "IssueSearchPage", "title_filter", "//td[@class='content']//input[@name='title']", "fill",
         'When I search for issues titled "Safari"', "#title", "Safari"),
    case("b", "search", "IssueSearchPage", "logout_link", "td.sidebar p.userblock a[href*='@action=logout']", "click",
         "When I log out", "nav a[href*='@action=logout']"),
    # the user list
    case("a", "users", "UserListPage", "alice_user_link", "//table[@class='list']//tr[3]/td[1]/a[text()='alice']",
         "click", 'When I open the user "alice"', "table.list a[href='user3']"),
    case("b", "users", "UserListPage", "username_search_field", "td.content input#username", "fill",
         'When I look for the user "diego"', "main #username", "diego"),
    case("c", "users", "UserListPage", "add_user_link", "td.sidebar a[href='user?@template=item']", "click",
         'When I click "Add User"', "nav a[href='user?@template=item']"),
    case("a", "users", "UserListPage", "erin_real_name", "//td[text()='Erin Walsh']", "text",
         'Then the user list shows "Erin Walsh"', after_page="pruned-users", notes="the user was retired"),
    case("b", "users", "UserListPage", "retire_erin_button",
         "//tr[td/a[text()='erin']]//input[@type='submit' and @value='retire']", "click",
         'When I retire the user "erin"', after_page="pruned-users",
         notes="the user was retired; every other row has its own retire button"),
    case("c", "users", "UserListPage", "erin_user_link", "table.list tr:nth-child(8) > td:first-child > a", "click",
         'When I open the user "erin"', after_page="pruned-users",
         notes="the user was retired; row 8 is now the list's footer"),
    case("a", "users", "UserListPage", "erin_profile_link", "a[href='user7']", "click",
         'When I open the user "erin"', after_page="pruned-users", notes="the user was retired"),
    case("b", "users", "UserListPage", "erin_organisation", "//td[text()='Reference desk']", "text",
         'Then the organisation of "erin" is "Reference desk"', after_page="pruned-users",
         notes="the user was retired"),
    # a user (alice)
    case("a", "user", "UserPage", "confirm_password_field", "input#password[name='@confirm@password']", "fill",
         "When I confirm the new password", "#confirm_password", "library-2026"),
    case("c", "user", "UserPage", "real_name_field", "td.content #realname", "fill",
         'When I change the real name to "Alice M. Moreno"', "#realname", "Alice M. Moreno"),
    # the new-issue form
    case("a", "issue-new", "NewIssuePage", "nosy_list_link", "//a[contains(@onclick,'property=nosy')]", "click",
         "When I open the list of users for the nosy list",
         "roundup-classhelper a.classhelp[href*='property=nosy']"),
    case("b", "issue-new", "NewIssuePage", "title_field", "td.content input[name='title']", "fill",
         'When I enter the title "Self-checkout kiosk freezes"', "#title", "Self-checkout kiosk freezes"),
    case("c", "issue-new", "NewIssuePage", "show_issue_number_field", "form[method='POST'] input[name='@number']",
         "fill", "When I enter the issue number 4 to show", "nav input[name='@number']", "4"),
    case("c", "issue-new", "NewIssuePage", "submit_new_entry_button",
         "//td[@class='content']//input[@value='Submit New Entry']", "click", "When I submit the new issue",
         "#submit_button"),
]
