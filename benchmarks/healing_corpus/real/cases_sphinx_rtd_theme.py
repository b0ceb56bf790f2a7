"""Sphinx with the Read the Docs theme (a loan service's manual built by apps/sphinx_demo.py):
page objects and steps written against theme 1.2.2 (Sphinx 6.2) and 2.0.0 (Sphinx 7.2), healed on
2.0.0 and 3.0.2 (Sphinx 8.1). "pruned": the same release's build after the FAQ page was taken out."""

PAIRS = {"a": ("sphinx-rtd-theme-1.2", "sphinx-rtd-theme-2.0"), "b": ("sphinx-rtd-theme-1.2", "sphinx-rtd-theme-3.0"),
         "c": ("sphinx-rtd-theme-2.0", "sphinx-rtd-theme-3.0")}
RELEASES = {"1.2": "1.2.2", "2.0": "2.0.0", "3.0": "3.0.2"}


def case(pair, page, po, element, selector, action, step, target=None, value="", after_page=None, notes=""):
    old, new = PAIRS[pair]
    return {"id": f"rtd-{pair}-{page}-{element}".replace("_", "-"), "app": "sphinx-rtd-theme",
            "pair": f"{RELEASES[old.split('-')[-1]]}->{RELEASES[new.split('-')[-1]]}",
            "before": f"{old}-{page}", "after": f"{new}-{after_page or page}", "page": po, "element": element,
            "failed_selector": selector, "action": action, "value": value, "step": step, "target": target,
            "family": "real-release", "lang": "en", "notes": notes}


CASES = [
    case("a", "usage", "UsagePage", "section_permalink",
         "a.headerlink[title='Permalink to this heading'][href='#lend-a-book']", "click",
         'When I copy the link to the section "Lend a book"', "a.headerlink[href='#lend-a-book']"),
    case("b", "usage", "UsagePage", "overdue_permalink", "//a[@title='Permalink to this heading' and @href='#overdue-loans']",
         "click", 'When I copy the link to the section "Overdue loans"', "a.headerlink[href='#overdue-loans']"),
    case("a", "usage", "UsagePage", "heading_anchor", "//h2[text()='Return a book']/a[@title='Permalink to this heading']",
         "click", 'When I click the anchor of "Return a book"', "a.headerlink[href='#return-a-book']"),
    case("a", "api", "ApiPage", "renew_permalink", "a[title='Permalink to this definition'][href='#Loan.renew']", "click",
         'When I copy the link to "Loan.renew"', "a.headerlink[href='#Loan.renew']"),
    case("b", "api", "ApiPage", "overdue_function_link", "//a[@href='#overdue'][@title='Permalink to this definition']",
         "click", 'When I copy the link to the function "overdue"', "a.headerlink[href='#overdue']"),
    case("a", "install", "InstallPage", "upgrade_permalink", "a.headerlink[title='Permalink to this heading'][href='#upgrade']",
         "click", 'When I copy the link to the section "Upgrade"', "a.headerlink[href='#upgrade']"),
    case("b", "search", "SearchResultsPage", "first_result", "ul.search > li:first-child > a[href='index.html#loanbook']",
         "click", 'When I open the search result "Loanbook"', "ul.search a[href='index.html']"),
    case("c", "search", "SearchResultsPage", "loanbook_result", "//ul[@class='search']/li/a[@href='index.html#loanbook']",
         "click", 'When I open the result "Loanbook"', "ul.search a[href='index.html']"),
    case("c", "usage", "UsagePage", "next_faq_button", "a.btn-neutral.float-right[href='faq.html']", "click",
         'When I go on to the "FAQ" page', after_page="pruned-usage",
         notes="the FAQ was taken out: Next now leads to the API reference"),
    case("b", "usage", "UsagePage", "faq_nav_link", "//div[@aria-label='Navigation menu']//a[text()='FAQ']", "click",
         'When I open "FAQ" in the menu', after_page="pruned-usage", notes="the FAQ was taken out"),
    case("c", "index", "HomePage", "faq_contents_link", "div.toctree-wrapper a[href='faq.html']", "click",
         'When I open "FAQ" from the contents', after_page="pruned-index", notes="the FAQ was taken out"),
    case("b", "index", "HomePage", "faq_menu_item", ".wy-menu a[href='faq.html']", "click",
         'When I open the "FAQ" page from the side menu', after_page="pruned-index", notes="the FAQ was taken out"),
]
