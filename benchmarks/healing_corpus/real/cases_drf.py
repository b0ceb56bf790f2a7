"""Django REST framework browsable API (library demo of apps/drf_demo.py, signed in as admin): page
objects and steps written against 3.11.2 and 3.13.1, healed on 3.16.1. "pruned": the same release
after the books "Rebecca" (3) and "Neuromancer" (4) were withdrawn, so one page of books is left."""

PAIRS = {"a": ("drf-3.11.2", "drf-3.16.1"), "b": ("drf-3.13.1", "drf-3.16.1")}
HOST = "http://127.0.0.1:48766"


def case(pair, page, po, element, selector, action, step, target=None, value="", after_page=None, notes=""):
    old, new = PAIRS[pair]
    return {"id": f"drf-{pair}-{page}-{element}".replace("_", "-"), "app": "drf",
            "pair": f"{old.split('-')[-1]}->{new.split('-')[-1]}",
            "before": f"{old}-{page}", "after": f"{new}-{after_page or page}", "page": po, "element": element,
            "failed_selector": selector, "action": action, "value": value, "step": step, "target": target,
            "family": "real-release", "lang": "en", "notes": notes}


CASES = [
    case("a", "books", "BookListPage", "view_description", "div[style='float:left'] p", "text",
         'Then the book list description starts with "Books of the library"', ".content-main .pull-left p"),
    case("b", "books", "BookListPage", "next_page_button", "nav[style='float: right'] a[aria-label='Next']", "click",
         "When I go to the next page of books", "nav.pull-right a[aria-label='Next']"),
    case("a", "books", "BookListPage", "page_two_link", "//ul[@style='margin: 5px 0 10px 0']/li/a[text()='2']", "click",
         "When I open page 2 of the books", "ul.pagination a:text-is('2')"),
    case("b", "books", "BookListPage", "request_line", "div.request-info[style='clear: both']", "text",
         'Then the request line shows "GET /api/books/"', ".content-main .request-info"),
    case("a", "books", "BookListPage", "next_page_link", "//nav[@style='float: right']//a[@aria-label='Next']",
         "click", "When I go to the next page of books", after_page="pruned-books",
         notes="two books withdrawn: one page left, no pagination"),
    case("b", "books", "BookListPage", "pagination_page_2", "ul.pagination[style] > li:nth-child(3) > a", "click",
         "When I open page 2 of the books", after_page="pruned-books", notes="one page left, no pagination"),
    case("a", "books", "BookListPage", "book_link", f"//a[@href='{HOST}/api/books/3/']", "click",
         'When I open the book "Rebecca" from the results', after_page="pruned-books",
         notes="the book is withdrawn; its link was in the response body"),
    case("b", "books", "BookListPage", "neuromancer_url_link", f"a[href='{HOST}/api/books/4/']", "click",
         'When I open the book "Neuromancer"', after_page="pruned-books", notes="the book is withdrawn"),
    case("a", "root", "ApiRootPage", "api_description", "//div[@style='float:left']/p", "text",
         'Then the API root shows its description "The default basic root view for DefaultRouter"',
         ".content-main .pull-left p"),
    case("b", "root", "ApiRootPage", "request_info", "//div[@class='request-info' and @style='clear: both']/pre", "text",
         'Then the request shows "GET /api/"', ".request-info pre"),
    case("a", "book", "BookDetailPage", "request_info_panel", ".request-info[style*='clear']", "text",
         'Then the request shows "GET /api/books/2/"', ".request-info"),
    case("b", "book", "BookDetailPage", "description", "#content .content-main > div[style='float:left']", "text",
         'Then the book page describes "Books of the library"', ".content-main > .pull-left"),
    case("a", "authors", "AuthorListPage", "description_text", "//div[@class='content-main']/div[@style='float:left']",
         "text", 'Then the author list says "Authors of the library."', ".content-main > .pull-left"),
    case("b", "books-filtered", "FilteredBooksPage", "request_url", "div[aria-label='request info'][style]", "text",
         'Then the request shows "GET /api/books/?genre=classic&ordering=-published"', ".request-info"),
]
