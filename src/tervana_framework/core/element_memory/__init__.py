"""Element memory: fingerprints of the elements a run found, and healings that outlast the run.

    from tervana_framework.core.element_memory import ElementMemory

    memory = ElementMemory.open(".tervana/healing.sqlite")   # None when the path is empty or
                                                             # the file is unusable (one warning);
                                                             # ":memory:" for a throw-away one
    locator = ElementLocator(page, page_objects, healer=healer, memory=memory)
    ...
    memory.scenario_finished(journal.scenario_finished(feature, scenario, passed))
    memory.close()

Replays and memory healings need a healer whose `enabled` is true; fingerprints are recorded
whenever the locator has a memory. Keys are the page-object element ("page.element") and the page's
address on the site (addresses.py: without host and port, relative to BASE_URL, unless the page
object's url is absolute). Storage sits behind `MemoryStore` (store.py); `SqliteStore` is the default backend.
"""

from .fingerprint import Fingerprint, fingerprint_of
from .addresses import SiteAddresses, page_address
from .memory import ElementMemory
from .similarity import similarity
from .store import ACTIVE, DOUBTFUL, RETIRED, STALE, MemoryStore, StoredHealing, StoreError
from .postgres_store import PostgresStore
from .sqlite_store import SqliteStore
from .stores import open_store

__all__ = ["ACTIVE", "DOUBTFUL", "RETIRED", "STALE", "ElementMemory", "Fingerprint", "MemoryStore", "PostgresStore",
           "SiteAddresses", "SqliteStore", "StoreError", "StoredHealing", "fingerprint_of", "open_store", "page_address",
           "similarity"]
