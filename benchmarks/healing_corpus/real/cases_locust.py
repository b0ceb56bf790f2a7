"""Locust's web UI after a short load test of a small web shop (apps/locust_demo.py: three user classes,
Shopper, MobileClient and Comprador, a dozen requests, two failing, two exceptions; the test has
stopped): page objects and steps written against 2.15.1 (the server-rendered UI) and 2.24.1 (the
one drawn by scripts), healed on 2.24.1 and 2.43.4. Every page is the one address with a tab open
or the new-test form shown. "pruned": the same release after the test ran without the user class
"MobileClient" (its "/api/stock/[id]" and "/api/reviews" requests, the stock failure and the
"'review_id'" exception gone) and without the request "/es/ofertas"; "/es/productos", the checkout
failure and the cart exception stay."""

PAIRS = {"a": ("locust-2.15.1", "locust-2.24.1"), "b": ("locust-2.24.1", "locust-2.43.4"),
         "c": ("locust-2.15.1", "locust-2.43.4")}


def case(pair, page, po, element, selector, action, step, target=None, value="", after_page=None, lang="en",
         notes=""):
    old, new = PAIRS[pair]
    return {"id": f"locust-{pair}-{page}-{element}".replace("_", "-"), "app": "locust",
            "pair": f"{old.split('-')[-1]}->{new.split('-')[-1]}",
            "before": f"{old}-{page}", "after": f"{new}-{after_page or page}", "page": po, "element": element,
            "failed_selector": selector, "action": action, "value": value, "step": step, "target": target,
            "family": "real-release", "lang": lang, "notes": notes}


def tab(name):
    return f"button[role=tab]:has-text('{name}')"


def header_value(label):
    """the value beside a label in the newer header: <p>Status</p><span>stopped</span>"""
    return f"header div:has(> p:text-is('{label}')) > span"


CASES = [
    # statistics tab (the page the UI opens on)
    case("c", "stats", "StatisticsPage", "status_text", "#status_text", "text", 'Then the test status is "stopped"',
         "header span:text-is('stopped')"),
    case("a", "stats", "StatisticsPage", "new_test_button", "a#new-test", "click", "When I start a new test",
         "button:text-is('New')"),
    case("b", "stats", "StatisticsPage", "new_test_button", "button.MuiButton-containedSuccess.css-obf8p4", "click",
         "When I start a new test", "button:text-is('New')"),
    case("c", "stats", "StatisticsPage", "failure_ratio", "div.box_fail span#fail_ratio", "text",
         'Then the failure ratio is "3" percent', header_value("Failures")),
    case("c", "stats", "StatisticsPage", "checkout_name_cell",
         "//table[@id='stats']//td[@class='name' and text()='/checkout']", "text",
         'Then the statistics show the request "/checkout"', "td:text-is('/checkout')"),
    case("a", "stats", "StatisticsPage", "checkout_requests_cell", "#stats tbody tr:nth-child(7) td:nth-child(3)",
         "text", 'Then the request "/checkout" shows how many times it was sent',
         "tbody tr:has(td:text-is('/checkout')) td:nth-child(3)",
         notes="the stats table lost its id"),
    case("a", "stats", "StatisticsPage", "sort_by_90th_percentile", "th[data-sortkey='ninetieth_response_time']",
         "click", "When I sort the statistics by the 90th percentile",
         notes="the 90%ile column became a 95%ile one"),
    case("c", "stats", "StatisticsPage", "sort_by_fails", "th.stats_label[data-sortkey='num_failures']", "click",
         "When I sort the statistics by the number of fails", "th[data-sortkey='numFailures']"),
    case("a", "stats", "StatisticsPage", "failures_tab", "//ul[@class='tabs container']//a[text()='Failures']",
         "click", "When I open the Failures tab", tab("Failures")),
    case("b", "stats", "StatisticsPage", "current_ratio_tab", "button.MuiTab-root.css-auo61o:nth-child(5)", "click",
         "When I open the Current Ratio tab", tab("Current Ratio")),
    # rows gone in the pruned run
    case("a", "stats", "StatisticsPage", "reviews_row_name", "//td[text()='/api/reviews']", "text",
         'Then the statistics show the request "/api/reviews"', after_page="pruned-stats",
         notes='the MobileClient class is gone with its requests; "/account/orders" and "/cart" stay'),
    case("a", "stats", "StatisticsPage", "ofertas_row_name", "#stats tbody tr:nth-child(8) td.name", "text",
         'Then the statistics show the request "/es/ofertas"', after_page="pruned-stats",
         notes='the request is gone; "/es/productos" stays'),
    case("b", "stats", "StatisticsPage", "reviews_fails_cell", "//tr[td[text()='/api/reviews']]/td[4]", "text",
         'Then the request "/api/reviews" has no fails', after_page="pruned-stats",
         notes="the MobileClient class is gone with its requests"),
    case("b", "stats", "StatisticsPage", "ofertas_name_cell", "//td[text()='/es/ofertas']", "text",
         'Then the statistics show the request "/es/ofertas"', after_page="pruned-stats",
         notes='the request is gone; "/es/productos" stays', lang="es"),
    case("c", "stats", "StatisticsPage", "stock_row_name", "td.name[title='/api/stock/[id]']", "text",
         'Then the statistics show the request "/api/stock/[id]"', after_page="pruned-stats",
         notes='the MobileClient class is gone; "/products/[id]" stays'),

    # the new-test form
    case("a", "start", "NewTestForm", "users_field", "#user_count", "fill", 'When I set the number of users to "20"',
         "input[name='userCount']", value="20"),
    case("c", "start", "NewTestForm", "start_swarming_button", "#swarm_form button[type=submit]", "click",
         "When I start swarming", "form button[type=submit]:text-is('Start')"),
    case("a", "start", "NewTestForm", "advanced_options_link", "//a[text()='Advanced options']", "click",
         "When I open the advanced options", "div[role=button]:has-text('Advanced options')"),
    case("a", "start", "NewTestForm", "mobile_client_option", "select#user-classes option[value='MobileClient']",
         "click", 'When I pick the user class "MobileClient"',
         "tr:has(td:text-is('MobileClient')) input[type=checkbox]", notes="the class list became a table of checkboxes"),
    case("b", "start", "NewTestForm", "users_field", "input[id=':r0:']", "fill", 'When I set the number of users to "25"',
         "input[name='userCount']", value="25", notes="the generated field ids changed"),
    case("b", "start", "NewTestForm", "advanced_options_toggle", "div[role='button'][aria-expanded='false']", "click",
         "When I open the advanced options", "button[aria-expanded='false']:has-text('Advanced options')"),

    # failures tab
    case("a", "failures", "FailuresPage", "checkout_failure_message", "#errors tbody tr:nth-child(2) td:nth-child(4)",
         "text", 'Then the failure of "/checkout" says "Payment gateway timeout"',
         "tbody tr:has(td:text-is('/checkout')) td:nth-child(4)"),
    case("b", "failures", "FailuresPage", "stock_failure_message",
         "//td[text()='/api/stock/[id]']/following-sibling::td/p", "text",
         'Then the failure of "/api/stock/[id]" says "404 Client Error"', after_page="pruned-failures",
         notes='the MobileClient class is gone with its failure; the "/checkout" failure stays'),
    case("c", "failures", "FailuresPage", "stock_fail_count", "#errors tr:has(td:text-is('/api/stock/[id]')) td:first-child",
         "text", 'Then the request "/api/stock/[id]" failed several times', after_page="pruned-failures",
         notes='the MobileClient class is gone with its failure; the "/checkout" failure stays'),
    case("b", "failures", "FailuresPage", "sort_by_message", "th.css-qvq61h[data-sortkey='error']", "click",
         "When I sort the failures by message", "th[data-sortkey='error']"),

    # exceptions tab
    case("a", "exceptions", "ExceptionsPage", "review_id_count", "#exceptions tbody tr:first-child td.occurrences",
         "text", "Then the exception \"'review_id'\" occurred several times",
         "tbody tr:has(td:has-text('review_id')) td:first-child"),
    case("c", "exceptions", "ExceptionsPage", "cart_total_traceback",
         "//td[@class='traceback' and contains(text(),'cart total does not match')]", "text",
         'Then the traceback of "cart total does not match the items" is shown',
         "tr:has(td:text-is('cart total does not match the items')) td:nth-child(3)"),
    case("b", "exceptions", "ExceptionsPage", "review_id_count", "//tr[td[2][contains(text(),'review_id')]]/td[1]",
         "text", "Then the exception \"'review_id'\" occurred several times", after_page="pruned-exceptions",
         notes="the MobileClient class is gone with its exception; the cart exception stays"),

    # current ratio tab
    case("a", "ratio", "RatioPage", "ratio_title", "#tasks .tasks > div:first-child > h3", "text",
         'Then the ratio title is "Ratio per User class"', "h3:text-is('Ratio Per Class')"),
    case("a", "ratio", "RatioPage", "script_name", "#tasks p > span", "text", 'Then the script is "locustfile.py"',
         notes="the script's name is no longer shown"),
    case("c", "ratio", "RatioPage", "mobile_client_ratio",
         "//div[@id='tasks']/div/div[1]/ul/li[contains(text(),'MobileClient')]", "text",
         'Then the ratio lists the user class "MobileClient"', after_page="pruned-ratio",
         notes='the class is gone; "Comprador" and "Shopper" stay'),
    case("b", "ratio", "RatioPage", "ofertas_task_ratio",
         "//h3[text()='Ratio Per Class']/following-sibling::ul[1]/li[contains(.,'Comprador')]//li[contains(text(),'ofertas')]",
         "text", 'Then the class "Comprador" runs the task "ofertas"', after_page="pruned-ratio", lang="es",
         notes='the task is gone; "productos" stays'),

    # download data tab
    case("a", "download", "DownloadPage", "requests_csv_link", "a[href='./stats/requests/csv']", "click",
         "When I download the request statistics as CSV", "a:text-is('Download requests CSV')"),
    case("b", "download", "DownloadPage", "failures_csv_link", "a[href='/stats/failures/csv']", "click",
         "When I download the failures as CSV", "a[href='./stats/failures/csv']"),
]
