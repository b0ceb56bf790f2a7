"""Material for MkDocs (a tool's manual built by apps/mkdocs_demo.py): page objects and steps
written against 8.5.11 and 9.1.21, healed on 9.1.21 and 9.6.23. "pruned": the same release's
build after the Configuration and About pages were taken out of the manual."""

PAIRS = {"a": ("mkdocs-material-8.5", "mkdocs-material-9.1"), "b": ("mkdocs-material-9.1", "mkdocs-material-9.6"),
         "c": ("mkdocs-material-8.5", "mkdocs-material-9.6")}
RELEASES = {"8.5": "8.5.11", "9.1": "9.1.21", "9.6": "9.6.23"}


def case(pair, page, po, element, selector, action, step, target=None, value="", after_page=None, notes=""):
    old, new = PAIRS[pair]
    return {"id": f"mkm-{pair}-{page}-{element}".replace("_", "-"), "app": "mkdocs-material",
            "pair": f"{RELEASES[old.split('-')[-1]]}->{RELEASES[new.split('-')[-1]]}",
            "before": f"{old}-{page}", "after": f"{new}-{after_page or page}", "page": po, "element": element,
            "failed_selector": selector, "action": action, "value": value, "step": step, "target": target,
            "family": "real-release", "lang": "en", "notes": notes}


CASES = [
    # installation guide page
    case("a", "guide", "DocsPage", "next_page_link", "a.md-footer__link--next", "click",
         'When I go to the next page "Configuration"', notes="9.0 leaves the footer's previous/next links out"),
    case("c", "guide", "DocsPage", "previous_page_link", "//a[@aria-label='Previous: Home']", "click",
         'When I go back to the previous page "Home"', notes="no footer navigation in 9.x"),
    case("a", "guide", "DocsPage", "footer_nav", "nav.md-footer__inner[aria-label='Footer']", "text",
         'Then the footer offers "Next Configuration"', notes="no footer navigation in 9.x"),
    case("a", "guide", "DocsPage", "back_to_top_button", "a.md-top", "click", 'When I click "Back to top"',
         "button.md-top"),
    case("c", "guide", "DocsPage", "back_to_top", "//a[contains(@class,'md-top')]", "click",
         "When I scroll back to the top", "button.md-top"),
    case("b", "guide", "DocsPage", "dark_mode_toggle", "label[for='__palette_2']", "click",
         "When I switch to dark mode", "label[title='Switch to dark mode']"),
    case("c", "guide", "DocsPage", "palette_toggle", "label.md-header__button[for='__palette_2']", "click",
         "When I switch the colour scheme", "label[title='Switch to dark mode']"),
    case("b", "guide", "DocsPage", "active_tab", "a.md-tabs__link--active", "text",
         'Then the "Guide" tab is active', "li.md-tabs__item--active > a"),
    case("c", "guide", "DocsPage", "guide_tab", ".md-tabs__link.md-tabs__link--active[href='./']", "click",
         'When I click the "Guide" tab', "li.md-tabs__item--active > a"),
    case("b", "guide", "DocsPage", "configuration_nav_link",
         "//nav[@aria-label='Navigation']//a[normalize-space(text())='Configuration']", "click",
         'When I open "Configuration" in the navigation', "nav.md-nav--primary a[href='../configure/']"),
    case("b", "guide", "DocsPage", "toc_install_from_source",
         "//div[@data-md-type='toc']//a[normalize-space(text())='Install from source']", "click",
         'When I jump to "Install from source" in the table of contents',
         ".md-sidebar--secondary nav.md-nav--secondary a[href='#install-from-source']"),
    case("a", "guide", "DocsPage", "guide_section_nav", "nav.md-nav[aria-label='Guide']", "text",
         'Then the Guide section lists "Installation" and "Configuration"',
         "nav.md-nav[aria-labelledby='__nav_2_label']"),
    case("c", "guide", "DocsPage", "next_configuration_link", "a[rel='next'][href='../configure/']", "click",
         "When I follow the link to the next page", notes="no footer navigation in 9.x"),
    case("b", "guide", "DocsPage", "configuration_link", "//a[normalize-space()='Configuration']", "click",
         'When I open "Configuration" in the navigation', after_page="pruned-guide",
         notes="the Configuration page was taken out of the manual"),
    case("b", "guide", "DocsPage", "about_tab", "//nav[@aria-label='Tabs']//a[normalize-space(text())='About']", "click",
         'When I open the "About" tab', after_page="pruned-guide", notes="the About page was taken out"),
    # home page
    case("a", "home", "HomePage", "next_installation_link", "a.md-footer__link[aria-label='Next: Installation']",
         "click", 'When I go on to "Installation"', notes="no footer navigation in 9.x"),
    case("a", "home", "HomePage", "tabs_bar", "div.md-tabs__inner", "text",
         'Then the tabs show "Home", "Guide", "Reference" and "About"', "nav.md-tabs > .md-grid"),
    case("b", "home", "HomePage", "home_tab", "a.md-tabs__link--active[href='.']", "click",
         'When I click the "Home" tab', "li.md-tabs__item--active > a"),
    case("b", "home", "HomePage", "about_link", "a.md-tabs__link[href='about/']", "click",
         'When I open "About" in the navigation', after_page="pruned-home", notes="the About page was taken out"),
    case("a", "search", "SearchPage", "first_result_title", "(//h1[@class='md-search-result__title'])[1]", "text",
         'Then the first search result is "Installation"',
         ".md-search-result__item:first-child .md-search-result__link[href$='?h=install'] h1"),
    case("c", "search", "SearchPage", "shelfwise_result",
         "//article[contains(@class,'md-search-result__article--document')]/h1[text()='Shelfwise']", "click",
         'When I open the search result "Shelfwise"',
         ".md-search-result__link:has(h1:text-is('Shelfwise'))"),
    case("a", "search", "SearchPage", "search_result_list", "ol.md-search-result__list:not([role])", "text",
         'Then the results list "Installation" first', "ol.md-search-result__list"),
    # reference page
    case("a", "reference", "ReferencePage", "next_page_footer", "nav.md-footer__inner a.md-footer__link--next",
         "click", 'When I go on to the next page "About"', notes="no footer navigation in 9.x"),
    case("b", "reference", "ReferencePage", "find_method_toc", "//div[@data-md-type='toc']//a[contains(text(),'Catalogue.find')]",
         "click", 'When I jump to "Catalogue.find(title)" in the table of contents',
         ".md-sidebar--secondary nav.md-nav--secondary a[href='#cataloguefindtitle']"),
]
