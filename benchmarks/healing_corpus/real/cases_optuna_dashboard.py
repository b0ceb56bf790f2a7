"""optuna-dashboard (a small ML team's hyperparameter searches of apps/optuna_dashboard_demo.py, sqlite
storage): page objects and steps written against 0.8.1 and 0.13.0, healed on 0.13.0 and 0.20.0.
Before 0.9 one page shows a study's charts, its trials table and its note; later releases split
them into the study's History, Trials (List), Trials (Table) and Note pages. "pruned": the same
release after the study "resnet18-lr-search" was deleted and without the trials 10 and 11 of
"lightgbm-churn"."""

PAIRS = {"a": ("optuna-dashboard-0.8.1", "optuna-dashboard-0.13.0"),
         "b": ("optuna-dashboard-0.13.0", "optuna-dashboard-0.20.0"),
         "c": ("optuna-dashboard-0.8.1", "optuna-dashboard-0.20.0")}


def case(pair, page, po, element, selector, action, step, target=None, value="", after_page=None, before_page=None,
         notes="", lang="en"):
    old, new = PAIRS[pair]
    return {"id": f"odb-{pair}-{page}-{element}".replace("_", "-"), "app": "optuna-dashboard",
            "pair": f"{old.split('-')[-1]}->{new.split('-')[-1]}",
            "before": f"{old}-{before_page or page}", "after": f"{new}-{after_page or page}", "page": po,
            "element": element, "failed_selector": selector, "action": action, "value": value, "step": step,
            "target": target, "family": "real-release", "lang": lang, "notes": notes}


CASES = [
    # the study list (/dashboard): a table before 0.9, cards later
    case("a", "studies", "StudyListPage", "create_study_button", "button[title='Create new study']", "click",
         "When I create a new study", "button:has-text('Create')"),
    case("a", "studies", "StudyListPage", "dark_mode_button", "button[title='Switch to dark mode']", "click",
         "When I switch to dark mode", "div[role='button']:has-text('Dark Mode')",
         notes="moved from the app bar into the side drawer"),
    case("a", "studies", "StudyListPage", "lightgbm_churn_link", "//a[text()='lightgbm-churn']", "click",
         'When I open the study "lightgbm-churn"', "a[href='/dashboard/studies/1']"),
    case("c", "studies", "StudyListPage", "house_prices_link", "//td/a[text()='house-prices-rmse-latency']", "click",
         'When I open the study "house-prices-rmse-latency"', "a[href='/dashboard/studies/3']"),
    case("a", "studies", "StudyListPage", "delete_resnet_button",
         "//tr[td/a[text()='resnet18-lr-search']]//button[@aria-label='delete study']", "click",
         'When I delete the study "resnet18-lr-search"',
         "a[href='/dashboard/studies/4'] + div button[aria-label='delete study']"),
    case("a", "studies", "StudyListPage", "expand_ventas_row",
         "//tr[td/a[text()='búsqueda-xgboost-ventas']]//button[@aria-label='expand row']", "click",
         'Cuando despliego el estudio "búsqueda-xgboost-ventas"', lang="es",
         notes="the study cards do not unfold"),
    case("c", "studies", "StudyListPage", "direction_column_header", "//th[span[text()='Direction']]", "text",
         'Then the study table has a "Direction" column', notes="the cards say the direction in each card"),
    case("c", "studies", "StudyListPage", "rows_per_page_select", "#mui-3", "click",
         "When I open the rows per page menu", notes="the study cards are not paged"),
    case("b", "studies", "StudyListPage", "sort_order_select", "div.MuiSelect-select[role='button']", "click",
         "When I open the sort order menu", "div.MuiSelect-select[role='combobox']"),
    case("b", "studies", "StudyListPage", "resnet_study_link", "a[href='/dashboard/studies/4']", "click",
         'When I open the study "resnet18-lr-search"', after_page="pruned-studies",
         notes="the study was deleted; three look-alike cards remain"),
    case("b", "studies", "StudyListPage", "delete_resnet_button",
         "//div[contains(@class,'MuiCard-root')][.//h5[text()='4. resnet18-lr-search']]"
         "//button[@aria-label='delete study']", "click", 'When I delete the study "resnet18-lr-search"',
         after_page="pruned-studies", notes="the study was deleted"),
    # the create-study dialog
    case("a", "create", "CreateStudyDialog", "dialog_title", "#create-single-objective-study-form-dialog-title", "text",
         'Then the dialog is titled "New single-objective study"', "#create-study-dialog-title"),
    case("a", "create", "CreateStudyDialog", "study_name_field", "input#mui-9", "fill",
         'When I name the study "xgboost-fraude-tarjetas"', "div[role='dialog'] input[type='text']",
         "xgboost-fraude-tarjetas"),
    case("a", "create", "CreateStudyDialog", "maximize_checkbox",
         "//label[span[text()='Set maximize direction (default: minimize)']]//input", "click",
         "When I set the direction to maximize", notes="a direction select per objective instead of the checkbox"),
    case("b", "create", "CreateStudyDialog", "study_name_field", "input[id=':r8:']", "fill",
         'When I name the study "ranking-weekly-retrain"', "div[role='dialog'] input[type='text']",
         "ranking-weekly-retrain"),
    case("b", "create", "CreateStudyDialog", "direction_select",
         "div[role='dialog'] div.MuiSelect-select[role='button']", "click", "When I open the direction menu",
         "div[role='dialog'] div[role='combobox']"),
    case("c", "create", "CreateStudyDialog", "dialog_hint",
         "//p[text()='To create a new study, please enter the study name here.']", "text",
         "Then the dialog asks for the study name", "div[role='dialog'] p.MuiDialogContentText-root"),
    # the study "lightgbm-churn" (/dashboard/studies/1)
    case("a", "study", "StudyPage", "study_title", "h4.MuiTypography-h4", "text",
         'Then the page is titled "lightgbm-churn"', "div.MuiTypography-noWrap:text-is('lightgbm-churn (id=1)')",
         notes="the study's name moved into the app bar"),
    case("a", "study", "StudyPage", "pruned_filter_checkbox", "//label[span[text()='Pruned']]//input", "click",
         'When I untick "Pruned" in the history filter', "label:has-text('Include PRUNED trials') input"),
    case("c", "study", "StudyPage", "log_scale_switch", "//h6[text()='History']/following::input[@value='enable'][1]",
         "click", "When I switch the history to a log scale", "label:has-text('Log y scale') input"),
    case("a", "study", "StudyPage", "parallel_coordinate_heading", "//h6[text()='Parallel Coordinate']", "text",
         'Then the study shows the "Parallel Coordinate" plot', notes="moved to the Analytics page"),
    case("a", "study", "StudyPage", "go_to_top_link", "a[title='Go to the top']", "click",
         "When I go back to the study list", "a[title='Return to the top page']"),
    case("b", "study", "StudyPage", "trials_table_nav", "a[href='/dashboard/studies/1/trialTable']", "click",
         'When I open the "Trials (Table)" page', notes="0.20 has no trials table page"),
    case("b", "study", "StudyPage", "objective_select", "//h6[text()='History']/following::div[@role='button'][1]",
         "click", "When I choose the objective to plot", "div[role='combobox']:has-text('Objective 0')"),
    case("b", "study", "StudyPage", "user_attrs_next_page", "button[title='Go to next page']", "click",
         "When I page the study user attributes forward", "button[aria-label='next page']"),
    case("b", "study", "StudyPage", "owner_attr_value", "//tbody/tr[1]/td[text()='ana.ferreira']", "text",
         'Then the study\'s owner is "ana.ferreira"', "td:text-is('ana.ferreira')"),
    # the trials of "lightgbm-churn": in the study page's table before 0.9, Trials (Table) and (List) later
    case("a", "trial-table", "TrialsTablePage", "trial_3_details_button",
         "//tr[td[text()='3']]//button[@aria-label='expand row']", "click", "When I open the details of trial 3",
         "a[href='/dashboard/studies/1/trials?numbers=3']", before_page="study"),
    case("a", "trial-table", "TrialsTablePage", "duration_column_header", "//th[normalize-space()='Duration(ms)']", "text",
         'Then the trials table has a "Duration(ms)" column', before_page="study",
         notes="the trials table has no duration column"),
    case("b", "trials", "TrialListPage", "duration_label", "//p[text()='Duration (ms)']", "text",
         'Then the trial shows its "Duration (ms)"', "p:text-is('Duration')"),
    case("b", "trials", "TrialListPage", "trial_10_item", "//div[@role='button'][.//span[text()='Trial 10']]", "click",
         "When I select the trial 10", after_page="pruned-trials", notes="trials 10 and 11 are gone; 0 to 9 remain"),
    case("b", "trials", "TrialListPage", "trial_11_best_trial_chip",
         "//div[@role='button'][.//span[text()='Trial 11']]//span[text()='Best Trial']", "text",
         'Then the trial 11 is marked "Best Trial"', after_page="pruned-trials",
         notes="trial 11 is gone; the chip now marks trial 8"),
    # the study's note
    case("a", "note", "StudyNotePage", "note_textarea", "textarea#mui-7", "fill",
         "When I write the study note", value="Trials from 8 on use the July snapshot.", before_page="study",
         notes="the note is shown as rendered markdown until its edit button is pressed"),
    case("a", "note", "StudyNotePage", "save_note_button", "button#mui-8", "click", "When I save the study note",
         before_page="study", notes="no Save button until the note is edited"),
    # the study "búsqueda-xgboost-ventas" (/dashboard/studies/2)
    case("c", "ventas", "StudyPage", "complete_filter_checkbox", "//label[span[text()='Complete']]//input", "click",
         'Cuando desmarco "Complete" en el historial', lang="es",
         notes="the history has only the Include PRUNED trials switch"),
]
