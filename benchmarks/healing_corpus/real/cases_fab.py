"""Flask-AppBuilder address book (contacts and groups of apps/fab_demo.py, signed in as admin through
its own login): page objects and steps written against 3.0.1 and 3.4.5, healed on 3.4.5 and 5.3.1.
"pruned": the same release after the contacts "Daniel Brooks" (5) and "Carmen Ruiz" (3) and the
group "Former suppliers" (6) were deleted; "Daniela Brooks", "Carmen Ortiz" and "Former staff" stay."""

PAIRS = {"a": ("fab-3.0.1", "fab-3.4.5"), "b": ("fab-3.4.5", "fab-5.3.1"), "c": ("fab-3.0.1", "fab-5.3.1")}


def case(pair, page, po, element, selector, action, step, target=None, value="", after_page=None, notes=""):
    old, new = PAIRS[pair]
    return {"id": f"fab-{pair}-{page}-{element}".replace("_", "-"), "app": "flask-appbuilder",
            "pair": f"{old.split('-')[-1]}->{new.split('-')[-1]}",
            "before": f"{old}-{page}", "after": f"{new}-{after_page or page}", "page": po, "element": element,
            "failed_selector": selector, "action": action, "value": value, "step": step, "target": target,
            "family": "real-release", "lang": "en", "notes": notes}


def delete_button(row):
    return f"tr:has(td:text-is('{row}')) a.confirm"


def delete_by_id(view, pk):
    return f"a[id='btn-delete-/{view}/delete/{pk}']"


CASES = [
    # contact list (/contactmodelview/list/, first page of ten, sorted by name)
    case("a", "contacts", "ContactListPage", "delete_contact_button",
         "//tr[td[text()='Bruno Costa']]//a[i[@class='fa fa-eraser']]", "click",
         'When I delete the contact "Bruno Costa"', delete_button("Bruno Costa"),
         notes="the delete icon went from fa-eraser to fa-trash"),
    case("c", "contacts", "ContactListPage", "delete_button",
         "tbody tr:nth-child(7) a.confirm > i.fa-eraser", "click",
         'When I delete the contact "Elena Silva"', "tbody tr:nth-child(7) a.confirm > i.fa-trash"),
    case("b", "contacts", "ContactListPage", "delete_farid_button",
         "a[onclick*=\"/contactmodelview/delete/8'\"]", "click",
         'When I delete the contact "Farid Haddad"', delete_by_id("contactmodelview", 8),
         notes="5.x binds the click in a script: no onclick, an id instead"),
    case("c", "contacts", "ContactListPage", "first_row_delete",
         "(//a[contains(@onclick,'execute_single_delete')])[1]", "click",
         "When I delete the first contact in the list", "tbody tr:first-child a.confirm"),
    case("b", "contacts", "ContactListPage", "current_page",
         "//ul[contains(@class,'pagination')]/li[@class='active']/a[@href='javascript:void(0)']", "text",
         "Then the contact list shows page 1", "ul.pagination li.active a"),
    case("a", "contacts", "ContactListPage", "hugo_delete_icon",
         "//td[text()='Hugo Almeida']/preceding-sibling::td//i[@class='fa fa-eraser']", "click",
         'When I delete the contact "Hugo Almeida"', "tr:has(td:text-is('Hugo Almeida')) i.fa-trash"),
    case("b", "contacts", "ContactListPage", "contacts_menu",
         "//a[@class='dropdown-toggle' and @href='javascript:void(0)' and contains(.,'Contacts')]", "click",
         "When I open the Contacts menu", "a.dropdown-toggle:has-text('Contacts')"),
    case("c", "contacts", "ContactListPage", "security_menu",
         "a.dropdown-toggle[href='javascript:void(0)']:has(i.fa-cogs)", "click",
         "When I open the Security menu", "a.dropdown-toggle:has(i.fa-cogs)"),
    case("a", "contacts", "ContactListPage", "daniel_checkbox",
         "//td[text()='Daniel Brooks']/preceding-sibling::td/input[@type='checkbox']", "click",
         'When I select the contact "Daniel Brooks"', after_page="pruned-contacts",
         notes='the contact is deleted; "Daniela Brooks" stays'),
    case("b", "contacts", "ContactListPage", "edit_daniel_button", "a[href='/contactmodelview/edit/5']", "click",
         'When I edit the contact "Daniel Brooks"', after_page="pruned-contacts",
         notes='the contact is deleted; "Daniela Brooks" stays'),
    case("c", "contacts", "ContactListPage", "delete_carmen_button",
         "//tr[td[text()='Carmen Ruiz']]//a[contains(@class,'confirm')]", "click",
         'When I delete the contact "Carmen Ruiz"', after_page="pruned-contacts",
         notes='the contact is deleted; "Carmen Ortiz" stays'),
    case("b", "contacts", "ContactListPage", "show_carmen_button", "tr:has-text('Carmen Ruiz') a[href*='/show/']",
         "click", 'When I open the contact "Carmen Ruiz"', after_page="pruned-contacts",
         notes='the contact is deleted; "Carmen Ortiz" stays'),
    case("c", "contacts", "ContactListPage", "carmen_ruiz_checkbox", "//input[@name='rowid' and @value='3']", "click",
         'When I select the contact "Carmen Ruiz"', after_page="pruned-contacts",
         notes='the contact is deleted; "Carmen Ortiz" (4) stays'),

    # contacts filtered by city (/contactmodelview/list/?_flt_0_city=Madrid)
    case("b", "contacts-search", "ContactSearchPage", "remove_city_filter", "td.col-lg-1.col-md-1 > a.remove-filter",
         "click", "When I remove the City filter", "a.remove-filter"),
    case("c", "contacts-search", "ContactSearchPage", "city_filter_operator", "#s2id_autogen1 .select2-chosen", "text",
         'Then the City filter operator is "Starts with"', ".filters .select2-selection__rendered",
         notes="select2 3 -> 4"),
    case("b", "contacts-search", "ContactSearchPage", "filter_operator_dropdown",
         "div.select2-container.filter-op a.select2-choice", "click", "When I open the filter operator list",
         ".filters span.select2-selection--single"),
    case("a", "contacts-search", "ContactSearchPage", "delete_isabel_button",
         "//tr[td[text()='Isabel Navarro']]//i[contains(@class,'fa-eraser')]/..", "click",
         'When I delete the contact "Isabel Navarro" from the results', delete_button("Isabel Navarro")),
    case("a", "contacts-search", "ContactSearchPage", "carmen_show_link", "a[href='/contactmodelview/show/3']",
         "click", 'When I open "Carmen Ruiz" from the results', after_page="pruned-contacts-search",
         notes='the contact is deleted; "Isabel Navarro" is the one result left'),
    case("b", "contacts-search", "ContactSearchPage", "carmen_email_cell", "//td[text()='carmen.ruiz@example.es']",
         "text", 'Then the results show the email "carmen.ruiz@example.es"', after_page="pruned-contacts-search",
         notes="the contact is deleted"),
    case("c", "contacts-search", "ContactSearchPage", "edit_carmen_button",
         "//tr[td[normalize-space()='Carmen Ruiz']]//a[@data-original-title='Edit record']", "click",
         'When I edit "Carmen Ruiz" from the results', after_page="pruned-contacts-search",
         notes="the contact is deleted"),

    # contact details (/contactmodelview/show/4, Carmen Ortiz)
    case("b", "contact-show", "ContactDetailPage", "mark_vip_button", "a.btn-primary[onclick*='mark_vip/4']", "click",
         'When I mark the contact "Carmen Ortiz" as VIP', "a.btn-primary:has-text('Mark as VIP')"),
    case("c", "contact-show", "ContactDetailPage", "mark_as_vip", "a.btn-primary[href='javascript:void(0)']",
         "click", "When I mark the contact as VIP", "a.btn-primary:has-text('Mark as VIP')"),

    # group details with its contacts tab open (/groupmodelview/show/4, "Proveedores locales")
    case("b", "group-show", "GroupDetailPage", "delete_carmen_ortiz", "a[onclick*=\"/contactmodelview/delete/4'\"]",
         "click", 'When I delete "Carmen Ortiz" from the group "Proveedores locales"',
         delete_by_id("contactmodelview", 4)),
    case("c", "group-show", "GroupDetailPage", "delete_member_button",
         "//tr[td[text()='Luis Moreno']]//a[i[@class='fa fa-eraser']]", "click",
         'When I delete "Luis Moreno" from the group', delete_button("Luis Moreno")),
    case("a", "group-show", "GroupDetailPage", "open_carmen_ruiz",
         "a[href='/contactmodelview/show/3?_flt_0_contact_group=4']", "click",
         'When I open "Carmen Ruiz" from the group "Proveedores locales"', after_page="pruned-group-show",
         notes='the contact is deleted; "Carmen Ortiz" stays in the group'),
    case("b", "group-show", "GroupDetailPage", "select_carmen_ruiz",
         "//tr[td[text()='Carmen Ruiz']]/td/input[@name='rowid']", "click",
         'When I select "Carmen Ruiz" in the group', after_page="pruned-group-show",
         notes='the contact is deleted; "Carmen Ortiz" stays in the group'),

    # contact edit form (/contactmodelview/edit/7, Elena Silva) and the new-contact form
    case("b", "contact-edit", "ContactEditPage", "group_select", "#s2id_contact_group a.select2-choice", "click",
         "When I open the group chooser", "span.select2-selection[aria-labelledby='select2-contact_group-container']"),
    case("c", "contact-edit", "ContactEditPage", "selected_group", "#select2-chosen-1", "text",
         'Then the selected group is "Colleagues"', "#select2-contact_group-container"),
    case("c", "contact-add", "ContactAddPage", "group_dropdown",
         "//div[@id='s2id_contact_group']/a[@class='select2-choice']", "click",
         'When I choose the group "Customers"', "span.select2-selection[aria-labelledby='select2-contact_group-container']"),

    # group list (/groupmodelview/list/)
    case("a", "groups", "GroupListPage", "delete_group_button",
         "//tr[td[text()='Former staff']]//a[i[@class='fa fa-eraser']]", "click",
         'When I delete the group "Former staff"', delete_button("Former staff")),
    case("b", "groups", "GroupListPage", "delete_suppliers_button", "a[onclick*=\"/groupmodelview/delete/2'\"]",
         "click", 'When I delete the group "Suppliers"', delete_by_id("groupmodelview", 2)),
    case("a", "groups", "GroupListPage", "delete_former_suppliers",
         "//tr[td[text()='Former suppliers']]//a[contains(@class,'confirm')]", "click",
         'When I delete the group "Former suppliers"', after_page="pruned-groups",
         notes='the group is deleted; "Former staff" and "Suppliers" stay'),
    case("b", "groups", "GroupListPage", "edit_former_suppliers", "a[href='/groupmodelview/edit/6']", "click",
         'When I edit the group "Former suppliers"', after_page="pruned-groups", notes="the group is deleted"),
    case("c", "groups", "GroupListPage", "show_former_suppliers",
         "//td[text()='Former suppliers']/preceding-sibling::td//a[@data-original-title='Show record']", "click",
         'When I open the group "Former suppliers"', after_page="pruned-groups", notes="the group is deleted"),
]
