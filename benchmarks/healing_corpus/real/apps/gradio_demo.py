"""A small lending-library desk built with Gradio, the same code for every release captured.

    python gradio_demo.py PORT

Serves one FastAPI app on loopback with a Gradio page mounted per screen: /catalogue/ (search box,
genre dropdown, "available only" checkbox, results table, examples, an accordion of filters, tabs),
/search/ (the catalogue searched for "Novela"), /book/ (one book's record and its loans), /edit/
(a book's edit form), /loans/ (the loans desk: figures, open and returned loans) and /members/.
No analytics, no shared link, no web fonts: nothing leaves the machine.
CORPUS_VARIANT=pruned: the same library after two books were withdrawn and a member left.
"""
import os
import sys

os.environ["GRADIO_ANALYTICS_ENABLED"] = "False"

import gradio as gr  # noqa: E402
import uvicorn  # noqa: E402
from fastapi import FastAPI  # noqa: E402

PRUNED = os.getenv("CORPUS_VARIANT") == "pruned"

BOOKS = [  # id, title, author, genre, year, shelf, available
    (1, "Dune", "Frank Herbert", "Science fiction", 1965, "SF-03", True),
    (2, "Emma", "Jane Austen", "Classic", 1815, "CL-01", False),
    (3, "Neuromancer", "William Gibson", "Science fiction", 1984, "SF-07", True),
    (4, "Rebecca", "Daphne du Maurier", "Mystery", 1938, "MY-02", True),
    (5, "Ulysses", "James Joyce", "Classic", 1922, "CL-05", False),
    (6, "Cien años de soledad", "Gabriel García Márquez", "Novela", 1967, "NO-01", True),
    (7, "La sombra del viento", "Carlos Ruiz Zafón", "Novela", 2001, "NO-04", False),
    (8, "The Hobbit", "J. R. R. Tolkien", "Fantasy", 1937, "FA-02", True),
    (9, "Frankenstein", "Mary Shelley", "Classic", 1818, "CL-03", True),
    (10, "Foundation", "Isaac Asimov", "Science fiction", 1951, "SF-01", False),
    (11, "Gone Girl", "Gillian Flynn", "Mystery", 2012, "MY-06", True),
    (12, "Don Quijote", "Miguel de Cervantes", "Clásico", 1605, "CL-09", True),
    (13, "Rayuela", "Julio Cortázar", "Novela", 1963, "NO-06", True),
]
MEMBERS = [  # id, name, email, city, joined, loans
    (1, "Ana Ferreira", "ana.ferreira@example.org", "Lisbon", "2023-01-14", 2),
    (2, "Bruno Costa", "bruno.costa@example.org", "Porto", "2023-02-03", 1),
    (3, "Carla Mendez", "carla.mendez@example.es", "Madrid", "2023-02-21", 1),
    (4, "Diego Ruiz", "diego.ruiz@example.es", "Seville", "2023-03-09", 0),
    (5, "Elena Torres", "elena.torres@example.es", "Valencia", "2023-04-17", 1),
    (6, "Farid Haddad", "farid.haddad@example.org", "Paris", "2023-05-02", 1),
    (7, "Greta Lindqvist", "greta.lindqvist@example.org", "Stockholm", "2023-05-30", 0),
    (8, "Hugo Martin", "hugo.martin@example.org", "Lyon", "2023-06-12", 1),
    (9, "Irene Rossi", "irene.rossi@example.org", "Milan", "2023-07-08", 0),
    (10, "Jonas Weber", "jonas.weber@example.org", "Berlin", "2023-08-19", 1),
    (11, "Karen Smith", "karen.smith@example.org", "Leeds", "2023-09-25", 0),
    (12, "Luis Garcia", "luis.garcia@example.es", "Bilbao", "2023-10-31", 1),
]
LOANS = [  # id, book id, member id, lent, due, returned
    (101, 2, 1, "2024-03-01", "2024-03-22", ""),
    (102, 5, 3, "2024-03-02", "2024-03-23", ""),
    (103, 7, 6, "2024-03-04", "2024-03-25", ""),
    (104, 10, 2, "2024-03-05", "2024-03-26", ""),
    (105, 6, 5, "2024-02-10", "2024-03-02", "2024-03-01"),
    (106, 1, 8, "2024-02-12", "2024-03-04", "2024-03-03"),
    (107, 9, 10, "2024-02-15", "2024-03-07", "2024-03-09"),
    (108, 3, 1, "2024-02-18", "2024-03-10", "2024-03-08"),
    (109, 12, 12, "2024-02-20", "2024-03-12", "2024-03-11"),
    (110, 7, 3, "2024-01-05", "2024-01-26", "2024-01-25"),
]
if PRUNED:
    # a month later: "La sombra del viento" and "Neuromancer" were withdrawn, Farid Haddad left,
    # and their loans went with them
    BOOKS = [b for b in BOOKS if b[0] not in (3, 7)]
    MEMBERS = [m for m in MEMBERS if m[0] != 6]
    LOANS = [loan for loan in LOANS if loan[1] in {b[0] for b in BOOKS} and loan[2] in {m[0] for m in MEMBERS}]

GENRES = ["All genres", "Classic", "Clásico", "Fantasy", "Mystery", "Novela", "Science fiction"]
BOOK_HEADERS = ["ID", "Title", "Author", "Genre", "Year", "Shelf", "Status"]
LOAN_HEADERS = ["Loan", "Book", "Member", "Lent", "Due", "Returned"]
MEMBER_HEADERS = ["ID", "Name", "Email", "City", "Joined", "Open loans"]

THEME = gr.themes.Default(font=["ui-sans-serif", "system-ui", "sans-serif"],
                          font_mono=["ui-monospace", "Consolas", "monospace"])


def book_rows(query: str = "", genre: str = "All genres", available_only: bool = False) -> list[list]:
    query = query.strip().lower()
    return [[i, title, author, g, year, shelf, "Available" if free else "On loan"]
            for i, title, author, g, year, shelf, free in BOOKS
            if (not query or query in f"{title} {author} {g}".lower())
            and genre in ("All genres", g) and (free or not available_only)]


def title_of(book_id: int) -> str:
    return next((b[1] for b in BOOKS if b[0] == book_id), "?")


def name_of(member_id: int) -> str:
    return next((m[1] for m in MEMBERS if m[0] == member_id), "?")


def loan_rows(returned: bool, book_id: int | None = None) -> list[list]:
    return [[i, title_of(b), name_of(m), lent, due, back] for i, b, m, lent, due, back in LOANS
            if bool(back) == returned and book_id in (None, b)]


def page(title: str) -> gr.Blocks:
    return gr.Blocks(title=f"{title} · Library desk", theme=THEME, analytics_enabled=False)


def catalogue(query: str = "", genre: str = "All genres") -> gr.Blocks:
    with page("Catalogue") as demo:
        gr.Markdown("# Library desk\nSearch the catalogue, lend and return books.")
        with gr.Tabs():
            with gr.Tab("Catalogue"):
                with gr.Row():
                    search_box = gr.Textbox(label="Search the catalogue", value=query, elem_id="catalogue-search",
                                            placeholder="Title, author or genre", scale=4)
                    genre_filter = gr.Dropdown(GENRES, value=genre, label="Genre", scale=2)
                    available_only = gr.Checkbox(label="Available only", value=False)
                search = gr.Button("Search", variant="primary", elem_id="search-button")
                with gr.Accordion("More filters", open=True):
                    with gr.Row():
                        gr.Slider(1600, 2025, value=1600, step=1, label="Published after", interactive=True)
                        gr.Radio(["Any", "English", "Spanish"], value="Any", label="Language", interactive=True)
                results = gr.Dataframe(value=book_rows(query, genre), headers=BOOK_HEADERS, interactive=False,
                                       label="Books", elem_id="results-table")
                gr.Examples([["Austen"], ["Novela"], ["Tolkien"]], inputs=[search_box], label="Try a search")
                search.click(book_rows, [search_box, genre_filter, available_only], results)
                search_box.submit(book_rows, [search_box, genre_filter, available_only], results)
            with gr.Tab("New arrivals"):
                gr.Markdown("Books added this month: **Rayuela** by Julio Cortázar.")
            with gr.Tab("Help"):
                gr.Markdown("Type part of a title or an author's name and press **Search**.")
    return demo


def book(book_id: int = 6) -> gr.Blocks:
    i, title, author, genre, year, shelf, free = next(b for b in BOOKS if b[0] == book_id)
    with page(title) as demo:
        gr.Markdown(f"# {title}\n*{author}*, {year}")
        with gr.Row():
            with gr.Column(scale=2):
                gr.Textbox(label="Author", value=author, interactive=False)
                gr.Textbox(label="Genre", value=genre, interactive=False)
                gr.Textbox(label="Shelf", value=shelf, interactive=False)
                gr.Textbox(label="Status", value="Available" if free else "On loan", interactive=False,
                           elem_id="book-status")
            with gr.Column(scale=1):
                gr.Button("Lend this book", variant="primary", elem_id="lend-button")
                gr.Button("Reserve")
                gr.Button("Withdraw from catalogue", variant="stop")
        with gr.Tabs():
            with gr.Tab("Loan history"):
                gr.Dataframe(value=loan_rows(True, i) + loan_rows(False, i), headers=LOAN_HEADERS, interactive=False,
                             label="Loans of this book")
            with gr.Tab("Notes"):
                gr.Textbox(label="Librarian's notes", value="Donated by the Madrid book club.", lines=3, interactive=True)
    return demo


def edit(book_id: int = 4) -> gr.Blocks:
    i, title, author, genre, year, shelf, free = next(b for b in BOOKS if b[0] == book_id)
    with page(f"Edit {title}") as demo:
        gr.Markdown(f"# Edit book #{i}")
        title_box = gr.Textbox(label="Title", value=title, elem_id="edit-title")
        gr.Textbox(label="Author", value=author, interactive=True)
        with gr.Row():
            gr.Dropdown(GENRES[1:], value=genre, label="Genre", interactive=True)
            gr.Number(label="Year", value=year, precision=0, interactive=True)
        gr.Checkbox(label="Available for loan", value=free, interactive=True)
        with gr.Accordion("Shelf location", open=True):
            gr.Textbox(label="Shelf", value=shelf, interactive=True)
            gr.Radio(["Ground floor", "First floor", "Store room"], value="First floor", label="Floor", interactive=True)
        gr.Textbox(label="Description", lines=4,
                   value="A young woman marries a widower and lives in the shadow of his first wife.", interactive=True)
        with gr.Row():
            save = gr.Button("Save changes", variant="primary")
            gr.Button("Cancel")
            gr.Button("Delete book", variant="stop")
        status = gr.Markdown("")
        save.click(lambda t: f"Saved **{t}**.", [title_box], status)
    return demo


def loans() -> gr.Blocks:
    open_loans, returned = loan_rows(False), loan_rows(True)
    overdue = [row for row in open_loans if row[4] < "2024-03-24"]
    with page("Loans") as demo:
        gr.Markdown("# Loans desk")
        with gr.Row():
            gr.Number(label="Open loans", value=len(open_loans), interactive=False)
            gr.Number(label="Overdue", value=len(overdue), interactive=False)
            gr.Number(label="Returned this month", value=len(returned), interactive=False)
            gr.Number(label="Members", value=len(MEMBERS), interactive=False)
        with gr.Tabs():
            with gr.Tab("Open loans"):
                gr.Radio(["All", "Due this week", "Overdue"], value="All", label="Show", interactive=True)
                gr.Checkbox(label="Send reminder emails", value=True, interactive=True)
                gr.Dataframe(value=open_loans, headers=LOAN_HEADERS, interactive=False, label="Open loans")
                gr.Button("Record a return", variant="primary")
            with gr.Tab("Returned"):
                gr.Dataframe(value=returned, headers=LOAN_HEADERS, interactive=False, label="Returned loans")
        with gr.Accordion("Lend a book", open=False):
            gr.Dropdown([b[1] for b in BOOKS], label="Book", interactive=True)
            gr.Dropdown([m[1] for m in MEMBERS], label="Member", interactive=True)
            gr.Button("Lend")
    return demo


def members() -> gr.Blocks:
    with page("Members") as demo:
        gr.Markdown("# Members")
        with gr.Row():
            gr.Textbox(label="Find a member", placeholder="Name or email", scale=3, interactive=True)
            gr.Dropdown(["All cities"] + sorted({m[3] for m in MEMBERS}), value="All cities", label="City", scale=1, interactive=True)
        gr.Dataframe(value=[list(m) for m in MEMBERS], headers=MEMBER_HEADERS, interactive=False,
                     label="Members", elem_id="members-table")
        with gr.Accordion("Add a member", open=True):
            with gr.Row():
                gr.Textbox(label="Name", interactive=True)
                gr.Textbox(label="Email", interactive=True)
            gr.Checkbox(label="Send a welcome email", value=True, interactive=True)
            gr.Button("Add member", variant="primary")
    return demo


def main() -> None:
    port = int(sys.argv[1])
    app = FastAPI()
    for path, blocks in {"/catalogue": catalogue(), "/search": catalogue("Novela"), "/book": book(),
                         "/edit": edit(), "/loans": loans(), "/members": members()}.items():
        app = gr.mount_gradio_app(app, blocks, path=path)
    uvicorn.run(app, host="127.0.0.1", port=port, log_level="warning")


if __name__ == "__main__":
    main()
