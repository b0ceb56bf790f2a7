"""MLflow tracking UI (a data-science team's experiments and models of apps/mlflow_demo.py, sqlite
store): page objects and steps written against 1.30.1 and 2.9.2, healed on 2.9.2 and 3.1.4.
"pruned": the same release after the runs "rf-shallow" and "prophet-weekly" and the model
"demand-forecaster" were deleted. Run ids are drawn from the run names, the same in every release."""

PAIRS = {"a": ("mlflow-1.30.1", "mlflow-2.9.2"), "b": ("mlflow-2.9.2", "mlflow-3.1.4"),
         "c": ("mlflow-1.30.1", "mlflow-3.1.4")}

XGB_TUNED = "7d00347da03870b525b3f83f2a6c9d65"
RF_SHALLOW = "19553fb2dde81e4b10ddb3aa4e290cdc"
PROPHET_WEEKLY = "334cb2876b1ab72347f74355b16ac94a"


def case(pair, page, po, element, selector, action, step, target=None, value="", after_page=None, notes="",
         lang="en"):
    old, new = PAIRS[pair]
    return {"id": f"mlf-{pair}-{page}-{element}".replace("_", "-"), "app": "mlflow",
            "pair": f"{old.split('-')[-1]}->{new.split('-')[-1]}",
            "before": f"{old}-{page}", "after": f"{new}-{after_page or page}", "page": po, "element": element,
            "failed_selector": selector, "action": action, "value": value, "step": step, "target": target,
            "family": "real-release", "lang": lang, "notes": notes}


CASES = [
    # runs of the experiment "churn-prediction" (/#/experiments/1)
    case("a", "experiment", "ExperimentRunsPage", "search_runs_box",
         "input.du-bois-light-input[type='text'][data-test-id='search-box']", "fill",
         "When I search the runs for \"params.model = 'xgboost'\"", "input[data-test-id='search-box']",
         "params.model = 'xgboost'"),
    case("a", "experiment", "ExperimentRunsPage", "search_button", "button[data-test-id='search-button']", "click",
         "When I press Search", notes="2.x searches when Enter is pressed: no Search button"),
    case("a", "experiment", "ExperimentRunsPage", "refresh_button", "button.refresh-button", "click",
         "When I refresh the runs", "button[data-testid='runs-refresh-button']"),
    case("a", "experiment", "ExperimentRunsPage", "download_csv_button", "//button[.//span[text()='Download CSV']]",
         "click", "When I download the runs as CSV", notes="moved into the table's overflow menu, not drawn until opened"),
    case("a", "experiment", "ExperimentRunsPage", "compare_button", "//button[span[text()='Compare']]", "click",
         "When I compare the selected runs", notes="2.x compares runs in the Chart view: no Compare button"),
    case("a", "experiment", "ExperimentRunsPage", "only_differences_switch", "button.ant-switch[role='switch']",
         "click", 'When I switch on "Only show differences"', notes="the switch is gone from 2.x"),
    case("c", "experiment", "ExperimentRunsPage", "rename_demand_forecast_button",
         "//a[@href='#/experiments/2']/following-sibling::button[@data-test-id='rename-experiment-button']", "click",
         'When I rename the experiment "demand-forecast"',
         "a[href='#/experiments/2'] + button[data-testid='rename-experiment-button']"),
    case("b", "experiment", "ExperimentRunsPage", "delete_ventas_experiment",
         "div[data-test-id='experiment-list-item']:has(a[title='predicción-de-ventas']) "
         "button[data-test-id='delete-experiment-button']", "click",
         'When I delete the experiment "predicción-de-ventas"',
         "div[data-testid='experiment-list-item']:has(a[title='predicción-de-ventas']) "
         "button[data-testid='delete-experiment-button']"),
    case("b", "experiment", "ExperimentRunsPage", "demand_forecast_checkbox",
         "input[id='2'][data-test-id='experiment-list-item-check-box']", "click",
         'When I tick the experiment "demand-forecast" in the list',
         "input[id='2'][data-testid='experiment-list-item-check-box']"),
    case("c", "experiment", "ExperimentRunsPage", "xgb_tuned_run_link", "a[title='2024-06-04 10:00:00']", "click",
         'When I open the run "xgb-tuned"', f"a[href='#/experiments/1/runs/{XGB_TUNED}']",
         notes="1.x links the run from its start time, later releases from its name"),
    case("b", "experiment", "ExperimentRunsPage", "table_view_tab",
         "span[data-testid='experiment-runs-mode-switch-list']", "click", "When I switch to the table view",
         "label:has(input[value='TABLE'])"),
    case("b", "experiment", "ExperimentRunsPage", "rf_shallow_run_link", f"a[href='#/experiments/1/runs/{RF_SHALLOW}']",
         "click", 'When I open the run "rf-shallow"', after_page="pruned-experiment",
         notes="the run was deleted; its four look-alikes are listed"),
    # runs of "demand-forecast" (/#/experiments/2)
    case("c", "forecast", "ExperimentRunsPage", "prophet_weekly_run_link",
         f"a[href='#/experiments/2/runs/{PROPHET_WEEKLY}']", "click", 'When I open the run "prophet-weekly"',
         after_page="pruned-forecast", notes="the run was deleted"),
    case("b", "forecast", "ExperimentRunsPage", "prophet_weekly_name",
         "//a[normalize-space()='prophet-weekly']", "text", 'Then the run "prophet-weekly" is listed',
         after_page="pruned-forecast", notes="the run was deleted; lightgbm-lags and the rest remain"),
    # registered models (/#/models)
    case("a", "models", "RegisteredModelsPage", "model_search_box",
         "input[data-test-id='search-box'][placeholder='Search by model names or tags']", "fill",
         'When I search the models for "churn"', "input[data-testid='model-search-input']", "churn"),
    case("a", "models", "RegisteredModelsPage", "model_search_button",
         "//button[@data-test-id='search-button' and span='Search']", "click", "When I search the models",
         "button[aria-label='Search']"),
    case("a", "models", "RegisteredModelsPage", "clear_search_button", "button[data-test-id='clear-button']", "click",
         "When I clear the model search", notes="2.x has no Clear button"),
    case("c", "models", "RegisteredModelsPage", "staging_column_header", "th.latest-staging", "text",
         'Then the models table has a "Staging" column', notes="3.x lists aliased versions instead of stages"),
    case("a", "models", "RegisteredModelsPage", "demand_forecaster_link", "a[href='#/models/demand-forecaster']",
         "click", 'When I open the model "demand-forecaster"', after_page="pruned-models", notes="the model was deleted"),
    case("b", "models", "RegisteredModelsPage", "demand_forecaster_latest_version",
         "(//a[@href='#/models/demand-forecaster/versions/2'])[1]", "click",
         'When I open the latest version of "demand-forecaster"', after_page="pruned-models",
         notes="the model was deleted; churn-classifier's version links remain"),
    # run "xgb-tuned"
    case("c", "run", "RunDetailsPage", "edit_description_button", "button[data-test-id='edit-description-button']",
         "click", 'When I edit the description of the run "xgb-tuned"', "button[aria-label='Edit description']"),
    case("b", "run", "RunDetailsPage", "user_link", "a[href=\"#/experiments/1?searchFilter=user_id%20%3D%20'ana.ferreira'\"]",
         "click", 'When I click the user "ana.ferreira"', "a:text-is('ana.ferreira')"),
    case("b", "run", "RunDetailsPage", "lifecycle_stage_link", "a[href='#/experiments/1?lifecycleFilter=Active']",
         "click", 'When I click the lifecycle stage "active"', notes="3.x shows no lifecycle stage"),
    # model "churn-classifier"
    case("b", "model", "RegisteredModelPage", "active_versions_filter", "//label[.//input[@value='ACTIVE']]", "click",
         "When I show only the active versions", notes="3.x has no All/Active filter"),
    case("a", "model", "RegisteredModelPage", "add_tag_button", "button[data-test-id='add-tag-button']", "click",
         "When I add the tag", "button[data-testid='add-tag-button']"),
    case("c", "model", "RegisteredModelPage", "model_breadcrumb", "a[data-test-id='breadcrumbRegisteredModel']",
         "click", 'When I click "churn-classifier" in the breadcrumb',
         notes="later releases end the breadcrumb before the model's own name"),
    # version 2 of "churn-classifier"
    case("a", "version", "ModelVersionPage", "breadcrumb_current_version",
         "span[data-test-id='breadcrumbModelVersion']", "text", 'Then the breadcrumb ends with "Version 2"',
         notes="2.x ends the breadcrumb with the model"),
    case("b", "version", "ModelVersionPage", "new_registry_ui_switch", "button#dubois-switch1", "click",
         "When I switch on the new model registry UI", "button[aria-label='New model registry UI']"),
    # rename dialog of "predicción-de-ventas"
    case("a", "rename", "RenameExperimentDialog", "new_name_field", "input.ant-input#newName", "fill",
         'Cuando renombro el experimento a "predicción-mensual"', "#newName", "predicción-mensual", lang="es"),
    case("a", "rename", "RenameExperimentDialog", "cancel_button",
         "//div[@class='du-bois-light-modal-footer']/button[span[text()='Cancel']]", "click",
         "When I cancel the rename", notes="2.x's dialog has no Cancel button, only Save and the close icon"),
    case("c", "rename", "RenameExperimentDialog", "new_name_label", ".ant-form-item-label label[for='newName']",
         "text", 'Then the dialog asks for the "New experiment name"', "label[for='newName']"),
    # runs of "churn-prediction" searched for xgboost
    case("a", "search", "ExperimentRunsPage", "clear_search_button", "//button[span[text()='Clear']]", "click",
         "When I clear the run search", "button[data-test-id='clear-button']"),
    case("c", "search", "ExperimentRunsPage", "matching_runs_count",
         "//div[starts-with(normalize-space(), 'Showing') and contains(., 'matching runs')]", "text",
         'Then the run count says "2 matching runs"', "span:has-text('matching runs')"),
]
