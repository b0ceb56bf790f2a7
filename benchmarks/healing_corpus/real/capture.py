"""Captures rendered pages of real releases of open-source web apps for the real-release corpus.

Each release runs from its own throw-away venv outside the repo (made by install.sh), on
loopback with the demo data of apps/, and headless Chromium saves every page after it has
rendered: scripts are dropped (the DOM they built is kept), the style sheets are gathered into one
shared file under assets/ so that visibility and layout stay as the release drew them.

    .venv/bin/python benchmarks/healing_corpus/real/capture.py flask-admin 1.6.1 2.0.2 2.2.1
    .venv/bin/python benchmarks/healing_corpus/real/capture.py --variant=pruned flask-admin 2.0.2 2.2.1

Not run by CI: the benchmark reads only the captured pages and cases.json.
"""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request
from pathlib import Path

from playwright.sync_api import sync_playwright

HERE = Path(__file__).parent
APPS = HERE / "apps"
PAGES = HERE / "pages"
ASSETS = HERE / "assets"
VENVS = Path(os.getenv("CORPUS_VENVS", "/tmp/corpus-apps"))

GATHER = """() => {
    // an imported sheet is written in place of its @import, inside its layer and media
    const rulesOf = (sheet) => {
        const rules = [];
        try {
            for (const rule of sheet.cssRules) {
                if (!(rule instanceof CSSImportRule && rule.styleSheet)) { rules.push(rule.cssText); continue; }
                let text = rulesOf(rule.styleSheet).join('\\n');
                if (rule.layerName !== null && rule.layerName !== undefined) text = '@layer ' + rule.layerName + ' {' + text + '}';
                const media = rule.media && rule.media.mediaText;
                rules.push(media && media !== 'all' ? '@media ' + media + ' {' + text + '}' : text);
            }
        } catch (error) {}
        return rules;
    };
    const sheets = [];
    for (const sheet of document.styleSheets) {
        if (sheet.disabled) continue;
        const rules = rulesOf(sheet);
        const media = sheet.media && sheet.media.mediaText;
        sheets.push(media && media !== 'all' ? '@media ' + media + ' {' + rules.join(' ') + '}' : rules.join('\\n'));
    }
    document.querySelectorAll('script, style, link[rel~="stylesheet"], link[rel~="preload"], '
        + 'link[rel~="modulepreload"], link[rel~="icon"], link[rel~="manifest"]').forEach(e => e.remove());
    document.querySelectorAll('[nonce]').forEach(e => e.removeAttribute('nonce'));
    return sheets;
}"""

# the values a page's scripts put in its fields, written into the markup so that the saved page shows them
FREEZE = """() => {
    document.querySelectorAll('input, textarea, select').forEach(e => {
        if (e.type === 'checkbox' || e.type === 'radio') e.toggleAttribute('checked', e.checked);
        else if (e.tagName === 'TEXTAREA') e.textContent = e.value;
        else if (e.tagName === 'SELECT') e.querySelectorAll('option').forEach(o => o.toggleAttribute('selected', o.selected));
        else if (e.type !== 'file' && e.type !== 'password') e.setAttribute('value', e.value);
    });
}"""

# MLflow's run ids are drawn from the run names by apps/mlflow_demo.py, the same in every release
MLFLOW_XGB_TUNED = hashlib.md5(b"corpus-run:xgb-tuned").hexdigest()
MLFLOW_SEARCH = "params.model%20%3D%20%27xgboost%27"

# optuna-dashboard before 0.9 draws a study on one page, its trials table and note included
def OLD_OPTUNA_DASHBOARD(version: str) -> bool:
    return tuple(int(part) for part in version.split(".")) < (0, 9)


# Locust's server-rendered UI, before the one drawn by scripts became the only one
def CLASSIC_LOCUST(version: str) -> bool:
    return tuple(int(part) for part in version.split(".")) < (2, 22)


def locust_tab(name: str):
    """the click that opens one of Locust's tabs: a link before 2.22, a tab button later (its text capitalised)"""
    return lambda version: f"a:text-is('{name}')" if CLASSIC_LOCUST(version) else f"button[role=tab]:has-text('{name}')"


# Roundup's index of every issue, grouped by priority as its "Show All" link does, in the order they were filed
ISSUES = "/demo/issue?@columns=id,activity,title,creator,assignedto,status&@sort=id&@group=priority&@pagesize=50"

# app: venv prefix, how to serve one release (port, venv, workdir) -> argv, pages (name -> path, or
# release -> path, None where the release has no such page), an optional login (path, fields, submit selector), optional logins (page name ->
# login, or None for signed out: the cookies are cleared and that user signs in before the page and
# the pages after it), optional clicks (page name -> selector clicked before saving, as a tester
# opens a folded panel or a tab first, or release -> selector or selectors clicked in turn); "ready": what must be drawn before saving (a selector waited
# for after each load, or page name -> selector), "dismiss": a notice the app pops up over a page
# (closed when it shows), "offline": requests off loopback refused (the release's page asks a public
# CDN for a script the page does not need)
OSCAR_CUSTOMER = ("/accounts/login/", {"#id_login-username": "maria@example.com",
                                        "#id_login-password": "demo-pass-123"}, "button[name=login_submit]")
OSCAR_STAFF = ("/accounts/login/", {"#id_login-username": "staff@example.com", "#id_login-password": "demo-pass-123"},
               "button[name=login_submit]")

APP_SPECS = {
    "flask-admin": {
        "port": 48765,
        "venv": "fa",
        "serve": lambda port, venv, work: [str(venv / "bin/python"), str(APPS / "flask_admin_demo.py"), str(port)],
        "pages": {
            "home": "/admin/",
            "customers": "/admin/customer/",
            "customer-edit": "/admin/customer/edit/?id=2",
            "customer-new": "/admin/customer/new/",
            "customer-details": "/admin/customer/details/?id=1",
            "products": "/admin/product/",
            "orders": "/admin/order/",
            "order-edit": "/admin/order/edit/?id=3",
        },
        "pruned_pages": {"customers": "/admin/customer/", "products": "/admin/product/", "orders": "/admin/order/"},
    },
    "drf": {
        "port": 48766,
        "venv": "drf",
        "serve": lambda port, venv, work: [str(venv / "bin/python"), str(APPS / "drf_demo.py"), str(port), str(work)],
        "login": ("/api-auth/login/", {"#id_username": "admin", "#id_password": "demo-pass-123"}, "[type=submit]"),
        "pages": {
            "root": "/api/",
            "books": "/api/books/",
            "book": "/api/books/2/",
            "authors": "/api/authors/",
            "author": "/api/authors/1/",
            "books-filtered": "/api/books/?genre=classic&ordering=-published",
        },
        "pruned_pages": {"books": "/api/books/", "author": "/api/authors/1/"},
    },
    "wagtail": {
        "port": 48767,
        "venv": "wt",
        "serve": lambda port, venv, work: [str(venv / "bin/python"), str(APPS / "wagtail_demo.py"), str(port), str(work)],
        "login": ("/admin/login/", {"#id_username": "admin", "#id_password": "demo-pass-123"}, "[type=submit]"),
        "pages": {
            "dashboard": "/admin/",
            "explorer": "/admin/pages/3/",
            "page-edit": "/admin/pages/4/edit/",
            "users": "/admin/users/",
            "sites": "/admin/sites/",
            "search": "/admin/pages/search/?q=news",
        },
        "pruned_pages": {"explorer": "/admin/pages/3/", "users": "/admin/users/"},
    },
    "fab": {
        "port": 48770,
        "venv": "fab",
        "serve": lambda port, venv, work: [str(venv / "bin/python"), str(APPS / "fab_demo.py"), str(port), str(work)],
        "login": ("/login/", {"#username": "admin", "#password": "demo-pass-123"}, "[type=submit]"),
        "pages": {
            "contacts": "/contactmodelview/list/",
            "contact-show": "/contactmodelview/show/4",
            "contact-edit": "/contactmodelview/edit/7",
            "contact-add": "/contactmodelview/add",
            "contacts-search": "/contactmodelview/list/?_flt_0_city=Madrid",
            "groups": "/groupmodelview/list/",
            "group-show": "/groupmodelview/show/4",
        },
        "pruned_pages": {"contacts": "/contactmodelview/list/", "groups": "/groupmodelview/list/",
                         "contacts-search": "/contactmodelview/list/?_flt_0_city=Madrid",
                         "group-show": "/groupmodelview/show/4"},
        "clicks": {"contacts-search": "a.accordion-toggle[href='#accordion1_href']",
                   "group-show": "a[href='#ContactModelView']"},
    },
    "sphinx-rtd-theme": {
        "port": 48769,
        "venv": "sp",
        "serve": lambda port, venv, work: [str(venv / "bin/python"), str(APPS / "sphinx_demo.py"), str(port), str(work)],
        "pages": {
            "index": "/index.html",
            "install": "/install.html",
            "usage": "/usage.html",
            "api": "/api.html",
            "search": "/search.html?q=loan",
        },
        "pruned_pages": {"index": "/index.html", "usage": "/usage.html"},
    },
    "mkdocs-material": {
        "port": 48768,
        "venv": "mk",
        "serve": lambda port, venv, work: [str(venv / "bin/python"), str(APPS / "mkdocs_demo.py"), str(port), str(work)],
        "pages": {
            "home": "/",
            "guide": "/guide/install/",
            "reference": "/reference/api/",
            "configure": "/guide/configure/",
            "search": "/?q=install",
        },
        "pruned_pages": {"home": "/", "guide": "/guide/install/"},
    },
    "sqlite-web": {
        "port": 48772,
        "venv": "sw",
        "serve": lambda port, venv, work: [str(venv / "bin/python"), str(APPS / "sqlite_web_demo.py"), str(port), str(work)],
        "pages": {
            "index": "/",
            "structure": "/customers/",
            "content": "/customers/content/",
            "query": "/orders/query/",
            "insert": "/products/insert/",
            # the row's key in the address: plain before 0.6, base64 of "3" up to 0.7, of "[3]" from 0.8
            "edit": lambda version: "/customers/update/%s/" % ("3" if version < "0.6" else "Mw==" if version < "0.8" else "WzNd"),
            "export": "/orders/export/",
        },
        "pruned_pages": {"content": "/customers/content/"},
    },
    "gradio": {
        "port": 48785,  # clear of the ports other corpus apps' servers and their workers bind
        "venv": "gr",
        "serve": lambda port, venv, work: [str(venv / "bin/python"), str(APPS / "gradio_demo.py"), str(port)],
        "ready": ".gradio-container h1",
        "offline": True,
        "pages": {
            "catalogue": "/catalogue/",
            "search": "/search/",
            "book": "/book/",
            "edit": "/edit/",
            "loans": "/loans/",
            "loans-returned": "/loans/",
            "members": "/members/",
        },
        "pruned_pages": {"catalogue": "/catalogue/", "search": "/search/", "loans": "/loans/",
                         "loans-returned": "/loans/", "members": "/members/"},
        "clicks": {"loans-returned": "button[id$='-button']:text-is('Returned')"},  # the tab
    },
    "mlflow": {
        "port": 48774,
        "venv": "mlf",
        "serve": lambda port, venv, work: [str(venv / "bin/python"), str(APPS / "mlflow_demo.py"), str(port), str(work)],
        "pages": {
            "experiment": "/#/experiments/1",
            "rename": "/#/experiments/3",
            "forecast": "/#/experiments/2",
            "run": f"/#/experiments/1/runs/{MLFLOW_XGB_TUNED}",
            "models": "/#/models",
            "model": "/#/models/churn-classifier",
            "version": "/#/models/churn-classifier/versions/2",
            # the run search is kept in the address, under another name before 2.0; last, as the
            # experiment page remembers its filter for the next visit
            "search": lambda version: (f"/#/experiments/1/s?searchInput={MLFLOW_SEARCH}" if version < "2"
                                       else f"/#/experiments/1?searchFilter={MLFLOW_SEARCH}"),
        },
        "pruned_pages": {"experiment": "/#/experiments/1", "forecast": "/#/experiments/2", "models": "/#/models"},
        "ready": {"experiment": "text=logreg-baseline", "forecast": "text=lightgbm-lags-holidays",
                  "run": f"text={MLFLOW_XGB_TUNED}", "models": "text=churn-classifier", "model": "text=Version 3",
                  "version": "text=Trained by the run xgb-tuned", "rename": "text=gbm-ventas",
                  "search": "text=xgb-early-stop"},
        "clicks": {"rename": "//a[@href='#/experiments/3']/following::button[1]"},
        "dismiss": ".du-bois-light-modal-close",
    },
    "sqladmin": {
        "port": 48777,
        "venv": "sqla",
        "serve": lambda port, venv, work: [str(venv / "bin/python"), str(APPS / "sqladmin_demo.py"), str(port), str(work)],
        "pages": {
            "books": "/admin/book/list",
            "books-search": "/admin/book/list?search=fantasy",
            "book": "/admin/book/details/3",
            "book-edit": "/admin/book/edit/6",
            "order-create": "/admin/order/create",
            "orders": "/admin/order/list",
            "orders-delete": "/admin/order/list",
        },
        "pruned_pages": {"books": "/admin/book/list", "books-search": "/admin/book/list?search=fantasy",
                         "orders": "/admin/order/list"},
        "clicks": {"orders-delete": "a[data-pk='3'][data-bs-target='#modal-delete']"},  # Ana Torres' order
    },
    "optuna-dashboard": {
        "port": 48778,
        "venv": "od",
        "serve": lambda port, venv, work: [str(venv / "bin/python"), str(APPS / "optuna_dashboard_demo.py"), str(port),
                                           str(work)],
        "pages": {
            "studies": "/dashboard",
            "create": "/dashboard",
            # before 0.9 one page shows a study's charts, its trials table and its note
            "study": "/dashboard/studies/1",
            "trials": lambda version: None if OLD_OPTUNA_DASHBOARD(version) else "/dashboard/studies/1/trials?numbers=3",
            "trial-table": lambda version: None if OLD_OPTUNA_DASHBOARD(version) else "/dashboard/studies/1/trialTable",
            "note": lambda version: None if OLD_OPTUNA_DASHBOARD(version) else "/dashboard/studies/1/note",
            "ventas": "/dashboard/studies/2",
        },
        "pruned_pages": {"studies": "/dashboard", "trials": "/dashboard/studies/1/trials?numbers=3"},
        "ready": {"studies": "text=house-prices-rmse-latency", "create": "text=house-prices-rmse-latency",
                  "study": "text=lightgbm-churn", "trials": "text=Trial 3", "trial-table": "text=lightgbm-churn",
                  "note": "text=lightgbm-churn", "ventas": "text=búsqueda-xgboost-ventas"},
        # the create-study dialog: an icon button in the app bar and its "Single-objective" item before 0.9, a
        # "Create" button later
        "clicks": {"create": lambda version: (["button[title='Create new study']", "li:text-is('Single-objective')"]
                                              if OLD_OPTUNA_DASHBOARD(version) else "button:has-text('Create')")},
    },
    "locust": {
        "port": 48779,
        "venv": "lc",
        "serve": lambda port, venv, work: [str(venv / "bin/python"), str(APPS / "locust_demo.py"), str(port), str(work)],
        # every page is the one address with a tab clicked, after the short test has stopped by itself
        "pages": {name: "/" for name in ("stats", "start", "failures", "exceptions", "ratio", "download")},
        "pruned_pages": {name: "/" for name in ("stats", "failures", "exceptions", "ratio")},
        "ready": "text=/^stopped$/i",
        "clicks": {"start": lambda version: "a.new-test" if CLASSIC_LOCUST(version) else "button:text-is('New')",
                   "failures": locust_tab("Failures"), "exceptions": locust_tab("Exceptions"),
                   "ratio": locust_tab("Current ratio"), "download": locust_tab("Download Data")},
    },
    "streamlit": {
        "port": 48780,
        "venv": "st",
        "serve": lambda port, venv, work: [str(venv / "bin/python"), str(APPS / "streamlit_demo.py"), str(port), str(work)],
        "offline": True,
        "pages": {
            "overview": "/",
            "products": "/Products",
            "products-search": "/Products?q=audio",
            "product": "/Product?sku=MN-270",
            "edit": "/Edit_product?sku=HD-330",
            "orders": "/Orders",
            "orders-shipped": "/Orders",
            "customers": "/Customers",
        },
        "pruned_pages": {"overview": "/", "products": "/Products", "products-search": "/Products?q=audio",
                         "orders": "/Orders", "customers": "/Customers"},
        "ready": {"overview": "text=About this back office", "products": "text=Export CSV",
                  "products-search": "text=Export CSV", "product": "text=Warehouse notes",
                  "edit": "text=Save changes", "orders": "text=Period: All", "orders-shipped": "text=Period: All",
                  "customers": "text=Add customer"},
        "clicks": {"orders-shipped": "button[role=tab]:has-text('Shipped')"},
    },
    "dash": {
        "port": 48801,
        "venv": "dash",
        "serve": lambda port, venv, work: [str(venv / "bin/python"), str(APPS / "dash_demo.py"), str(port)],
        "offline": True,
        "pages": {
            "dashboard": "/",
            "orders": "/orders",
            "orders-shipped": "/orders?status=Shipped",
            "order": "/orders/1046",
            "order-history": "/orders/1046",
            "new-order": "/orders/new",
            "customers": "/customers",
        },
        "pruned_pages": {"dashboard": "/", "orders": "/orders", "orders-shipped": "/orders?status=Shipped",
                         "customers": "/customers"},
        "ready": {"dashboard": "text=Recent orders", "orders": "text=Open orders", "orders-shipped": "text=Open orders",
                  "order": "text=Line total", "order-history": "text=Line total", "new-order": "text=Create order",
                  "customers": "text=customer since"},
        "clicks": {"order-history": "#order-tabs >> text=History"},
    },
    "nicegui": {
        "port": 48802,
        "venv": "ng",
        "serve": lambda port, venv, work: [str(venv / "bin/python"), str(APPS / "nicegui_demo.py"), str(port)],
        "offline": True,
        "pages": {
            "dashboard": "/",
            "tasks": "/tasks",
            "tasks-search": "/tasks?q=app&status=Open",
            "new-task": "/tasks",
            "task": "/task/4",
            "task-edit": "/task/7/edit",
            "team": "/team",
        },
        "pruned_pages": {"dashboard": "/", "tasks": "/tasks", "tasks-search": "/tasks?q=app&status=Open",
                         "team": "/team"},
        "ready": {"dashboard": "text=Release notes", "tasks": "text=All tasks", "tasks-search": "text=All tasks",
                  "new-task": "text=All tasks", "task": "text=Activity log", "task-edit": "text=Save changes",
                  "team": ".ag-row"},
        # the new-task dialog opened by its button, the task's activity log unfolded
        "clicks": {"new-task": "button:has-text('New task')", "task": "text=Activity log"},
    },
    "roundup": {
        "port": 48771,
        "venv": "ru",
        "serve": lambda port, venv, work: [str(venv / "bin/python"), str(APPS / "roundup_demo.py"), str(port), str(work)],
        "login": ("/demo/", {"input[name=__login_name]": "admin", "input[name=__login_password]": "demo-pass-123"},
                  "input[type=submit][value=Login]"),
        "pages": {
            "issues": ISSUES,
            "issue": "/demo/issue4",
            "search": "/demo/issue?@template=search",
            "users": "/demo/user",
            "user": "/demo/user3",
            "issue-new": "/demo/issue?@template=item",
        },
        "pruned_pages": {"issues": ISSUES, "users": "/demo/user"},
    },
    "oscar": {
        "port": 48776,
        "venv": "os",
        "serve": lambda port, venv, work: [str(venv / "bin/python"), str(APPS / "oscar_demo.py"), str(port), str(work)],
        # the sign-in form signed out, the storefront as the customer, the dashboard as the staff user
        "logins": {"login": None, "catalogue": OSCAR_CUSTOMER, "dashboard-products": OSCAR_STAFF},
        "pages": {
            "login": "/accounts/login/",
            "catalogue": "/catalogue/",
            "product": "/catalogue/ethiopia-sidamo-beans-250g_3/",
            "basket": "/basket/",
            "dashboard-products": "/dashboard/catalogue/",
            "dashboard-orders": "/dashboard/orders/",
            "dashboard-order": "/dashboard/orders/100003/",
        },
        "pruned_pages": {"catalogue": "/catalogue/", "basket": "/basket/",
                         "dashboard-products": "/dashboard/catalogue/", "dashboard-orders": "/dashboard/orders/"},
    },
}


def wait_up(url: str, seconds: float = 120) -> None:
    deadline = time.time() + seconds
    while time.time() < deadline:
        try:
            urllib.request.urlopen(url, timeout=2)
            return
        except urllib.error.HTTPError:
            return
        except Exception:
            time.sleep(0.5)
    raise RuntimeError(f"{url} never came up")


def sign_in(page, base: str, login) -> None:
    path, fields, submit = login
    page.goto(base + path)
    for selector, value in fields.items():
        page.fill(selector, value)
    page.click(submit)
    page.wait_for_load_state("networkidle")


def save(page, name: str) -> int:
    links = []
    ASSETS.mkdir(exist_ok=True)
    for css in page.evaluate(GATHER):
        if not css.strip():
            continue
        digest = hashlib.sha1(css.encode()).hexdigest()[:12]
        (ASSETS / f"{digest}.css").write_text(css, encoding="utf-8")
        links.append(f'<link rel="stylesheet" href="/_assets/{digest}.css">')
    html = page.content().replace("</head>", "".join(links) + "</head>", 1)
    PAGES.mkdir(exist_ok=True)
    (PAGES / f"{name}.html").write_text(html, encoding="utf-8")
    return len(html)


def capture(app: str, version: str, browser, variant: str = "") -> None:
    """variant "pruned": the demo data less a few records, for the cases whose row is gone."""
    spec = APP_SPECS[app]
    venv = VENVS / f"{spec['venv']}-{version}"
    port = int(os.getenv("CORPUS_PORT", spec["port"]))  # one address for every release: the pages name it
    work = Path(tempfile.mkdtemp(prefix=f"{app}-{version}-"))
    log = open(work / "server.log", "w")
    env = dict(os.environ, CORPUS_VARIANT=variant)
    server = subprocess.Popen(spec["serve"](port, venv, work), stdout=log, stderr=subprocess.STDOUT, cwd=work, env=env)
    base = f"http://127.0.0.1:{port}"
    try:
        wait_up(base + "/")
        context = browser.new_context(viewport={"width": 1280, "height": 900}, locale="en-US",
                                      timezone_id="UTC")
        if spec.get("offline"):
            context.route("**/*", lambda route: route.continue_() if route.request.url.startswith(base + "/")
                          else route.abort())
        page = context.new_page()
        if "login" in spec:
            sign_in(page, base, spec["login"])
        pages = spec.get(f"{variant}_pages", {}) if variant else spec["pages"]
        for name, path in pages.items():
            if name in spec.get("logins", {}):
                context.clear_cookies()
                if spec["logins"][name]:
                    sign_in(page, base, spec["logins"][name])
            path = path(version) if callable(path) else path
            if path is None:
                continue  # a page this release does not have
            if "#" in path:
                page.goto("about:blank")  # a new document: another route of the same one keeps the page saved before
            page.goto(base + path)
            page.wait_for_load_state("networkidle")
            ready = spec["ready"].get(name) if isinstance(spec.get("ready"), dict) else spec.get("ready")
            if ready:
                page.wait_for_selector(ready, state="attached", timeout=30_000)
                page.wait_for_load_state("networkidle")
                page.wait_for_timeout(1500)  # the rows' own requests and transitions
            if "dismiss" in spec and page.locator(spec["dismiss"]).first.is_visible():
                page.locator(spec["dismiss"]).first.click()
                page.wait_for_timeout(700)
            if name in spec.get("clicks", {}):
                clicks = spec["clicks"][name]
                clicks = clicks(version) if callable(clicks) else clicks
                for click in [clicks] if isinstance(clicks, str) else clicks:
                    page.click(click)
                    page.wait_for_timeout(700)  # the panel's or tab's transition
            page.wait_for_timeout(300)
            if "ready" in spec:
                page.evaluate(FREEZE)
            size = save(page, f"{app}-{version}-{variant + '-' if variant else ''}{name}")
            print(f"{app} {version} {name}: {size} chars")
        context.close()
    finally:
        server.terminate()
        server.wait(timeout=10)
        log.close()
        shutil.rmtree(work, ignore_errors=True)


def main() -> None:
    variant = ""
    if sys.argv[1].startswith("--variant="):
        variant = sys.argv.pop(1).split("=", 1)[1]
    app, versions = sys.argv[1], sys.argv[2:]
    executable = os.getenv("BROWSER_EXECUTABLE") or shutil.which("chromium")
    with sync_playwright() as playwright:
        browser = playwright.chromium.launch(executable_path=executable, headless=True)
        for version in versions:
            capture(app, version, browser, variant)
        browser.close()


if __name__ == "__main__":
    main()
