"""A small ML team's hyperparameter searches, shown by the optuna dashboard: the same studies and
trials for every release captured.

    python optuna_dashboard_demo.py PORT WORKDIR

Writes into WORKDIR/optuna.db (sqlite storage) four studies with a dozen trials or so each
(params, values, user attributes, a few pruned and one failed trial, fixed start and end times),
a note on two of them, then serves the dashboard on loopback. Nothing is sent outside.
CORPUS_VARIANT=pruned: the same storage after the study "resnet18-lr-search" was deleted, and
without the last two trials of "lightgbm-churn" (trials 10 and 11).
"""
import datetime
import os
import sys
from pathlib import Path

import optuna
from optuna.distributions import CategoricalDistribution, FloatDistribution, IntDistribution
from optuna.trial import TrialState, create_trial

optuna.logging.set_verbosity(optuna.logging.WARNING)

START = datetime.datetime(2024, 6, 3, 9, 0, 0)

LIGHTGBM = {
    "learning_rate": FloatDistribution(0.005, 0.3, log=True),
    "num_leaves": IntDistribution(8, 256),
    "feature_fraction": FloatDistribution(0.4, 1.0),
    "boosting_type": CategoricalDistribution(["gbdt", "dart", "goss"]),
}
# params, AUC (None: pruned, "fail": failed), user attributes
LIGHTGBM_TRIALS = [
    ((0.1, 31, 0.8, "gbdt"), 0.861, {"dataset": "subs-2024-05", "cv_folds": 5}),
    ((0.05, 63, 0.9, "gbdt"), 0.874, {"dataset": "subs-2024-05", "cv_folds": 5}),
    ((0.2, 128, 0.7, "dart"), None, {"dataset": "subs-2024-05", "cv_folds": 5}),
    ((0.03, 47, 0.85, "gbdt"), 0.881, {"dataset": "subs-2024-05", "cv_folds": 5}),
    ((0.012, 200, 0.6, "goss"), 0.869, {"dataset": "subs-2024-05", "cv_folds": 5}),
    ((0.25, 16, 0.5, "dart"), None, {"dataset": "subs-2024-05", "cv_folds": 5}),
    ((0.04, 55, 0.82, "gbdt"), 0.886, {"dataset": "subs-2024-06", "cv_folds": 5}),
    ((0.08, 90, 0.95, "goss"), "fail", {"dataset": "subs-2024-06", "cv_folds": 5}),
    ((0.035, 60, 0.78, "gbdt"), 0.889, {"dataset": "subs-2024-06", "cv_folds": 5}),
    ((0.02, 70, 0.8, "gbdt"), 0.884, {"dataset": "subs-2024-06", "cv_folds": 5}),
    ((0.045, 52, 0.88, "dart"), 0.878, {"dataset": "subs-2024-06", "cv_folds": 10}),
    ((0.03, 58, 0.76, "gbdt"), 0.891, {"dataset": "subs-2024-06", "cv_folds": 10}),
]
LIGHTGBM_PRUNED = {10, 11}

XGB = {
    "max_depth": IntDistribution(3, 12),
    "eta": FloatDistribution(0.01, 0.3, log=True),
    "subsample": FloatDistribution(0.5, 1.0),
}
XGB_TRIALS = [
    ((6, 0.1, 0.8), 1520.0, {"región": "norte"}),
    ((8, 0.05, 0.9), 1390.5, {"región": "norte"}),
    ((4, 0.2, 0.7), 1610.2, {"región": "sur"}),
    ((10, 0.03, 0.85), 1288.7, {"región": "sur"}),
    ((7, 0.08, 0.75), None, {"región": "centro"}),
    ((9, 0.04, 0.95), 1245.3, {"región": "centro"}),
    ((5, 0.15, 0.6), 1580.9, {"región": "centro"}),
    ((11, 0.02, 0.88), 1262.1, {"región": "norte"}),
]

HOUSE = {
    "n_estimators": IntDistribution(50, 1000),
    "max_depth": IntDistribution(2, 16),
    "model": CategoricalDistribution(["random_forest", "extra_trees", "gradient_boosting"]),
}
HOUSE_TRIALS = [  # (RMSE, latency ms)
    ((100, 6, "random_forest"), (31200.0, 4.1), {"features": "base"}),
    ((400, 10, "random_forest"), (27950.0, 12.8), {"features": "base"}),
    ((800, 14, "extra_trees"), (26800.0, 21.5), {"features": "base+geo"}),
    ((200, 4, "gradient_boosting"), (29100.0, 2.2), {"features": "base+geo"}),
    ((600, 8, "gradient_boosting"), (25400.0, 9.6), {"features": "base+geo"}),
    ((300, 12, "extra_trees"), (27300.0, 8.9), {"features": "base+geo"}),
    ((150, 3, "gradient_boosting"), (30500.0, 1.7), {"features": "base"}),
    ((900, 16, "random_forest"), (26100.0, 33.0), {"features": "base+geo"}),
    ((500, 6, "gradient_boosting"), (25900.0, 6.3), {"features": "base+geo+time"}),
    ((250, 5, "extra_trees"), (28700.0, 3.5), {"features": "base+geo+time"}),
]

RESNET = {
    "lr": FloatDistribution(1e-5, 1e-1, log=True),
    "batch_size": CategoricalDistribution([32, 64, 128]),
    "optimizer": CategoricalDistribution(["sgd", "adamw"]),
}
RESNET_TRIALS = [
    ((0.01, 64, "sgd"), 0.412, {"gpu": "a10g", "epochs": 30}),
    ((0.001, 128, "adamw"), 0.367, {"gpu": "a10g", "epochs": 30}),
    ((0.05, 32, "sgd"), None, {"gpu": "a10g", "epochs": 30}),
    ((0.0003, 64, "adamw"), 0.352, {"gpu": "a10g", "epochs": 40}),
    ((0.003, 128, "adamw"), 0.371, {"gpu": "t4", "epochs": 40}),
    ((0.0005, 64, "adamw"), 0.349, {"gpu": "t4", "epochs": 40}),
    ((0.02, 128, "sgd"), 0.398, {"gpu": "t4", "epochs": 30}),
    ((0.0001, 32, "adamw"), 0.388, {"gpu": "t4", "epochs": 40}),
    ((0.0008, 64, "adamw"), 0.355, {"gpu": "a10g", "epochs": 40}),
]

# name, directions, distributions, trials, study user attributes, note
STUDIES = [
    ("lightgbm-churn", ["maximize"], LIGHTGBM, LIGHTGBM_TRIALS, {"team": "growth", "owner": "ana.ferreira"},
     "## Churn model tuning\n\nAUC on 5-fold CV of the May subscribers. Trials from 6 on use the June snapshot.\n"),
    ("búsqueda-xgboost-ventas", ["minimize"], XGB, XGB_TRIALS, {"equipo": "ventas", "owner": "carla.mendez"},
     "## Búsqueda de hiperparámetros\n\nRMSE de las ventas mensuales por región.\n"),
    ("house-prices-rmse-latency", ["minimize", "minimize"], HOUSE, HOUSE_TRIALS,
     {"team": "pricing", "owner": "jonas.weber"}, ""),
    ("resnet18-lr-search", ["minimize"], RESNET, RESNET_TRIALS, {"team": "vision", "owner": "li.wei"}, ""),
]
PRUNED_STUDY = "resnet18-lr-search"


def save_study_note(storage, study_id: int, body: str) -> None:
    """The dashboard keeps a study's note in its system attributes, in chunks, with a version."""
    storage.set_study_system_attr(study_id, "dashboard:note_ver", 1)
    for index in range(0, len(body), 2045):
        storage.set_study_system_attr(study_id, f"dashboard:note_str:{index // 2045}", body[index:index + 2045])


def fill(storage_url: str, pruned: bool) -> None:
    storage = optuna.storages.RDBStorage(storage_url)
    minute = 0
    for name, directions, distributions, trials, attrs, note in STUDIES:
        study = optuna.create_study(study_name=name, storage=storage, directions=directions)
        for key, value in attrs.items():
            study.set_user_attr(key, value)
        if note:
            save_study_note(storage, study._study_id, note)
        for number, (params, value, user_attrs) in enumerate(trials):
            if pruned and name == "lightgbm-churn" and number in LIGHTGBM_PRUNED:
                continue
            start = START + datetime.timedelta(minutes=minute)
            minute += 7
            state = TrialState.PRUNED if value is None else TrialState.FAIL if value == "fail" else TrialState.COMPLETE
            values = None if state != TrialState.COMPLETE else list(value) if isinstance(value, tuple) else [value]
            intermediate = {}
            if len(directions) == 1 and state != TrialState.FAIL:
                final = values[0] if values else (0.80 if directions[0] == "maximize" else 0.5)
                steps = 2 if state == TrialState.PRUNED else 5
                for step in range(steps):
                    factor = 0.85 + 0.03 * step
                    intermediate[step] = round(final * factor if directions[0] == "maximize" else final / factor, 4)
            trial = create_trial(params=dict(zip(distributions, params)), distributions=distributions,
                                 values=values, state=state, user_attrs=user_attrs,
                                 intermediate_values=intermediate)
            trial.datetime_start = start
            trial.datetime_complete = start + datetime.timedelta(minutes=5)
            study.add_trial(trial)
    if pruned:
        optuna.delete_study(study_name=PRUNED_STUDY, storage=storage)


def main() -> None:
    port, work = int(sys.argv[1]), Path(sys.argv[2])
    (work / "optuna.db").unlink(missing_ok=True)
    url = f"sqlite:///{work / 'optuna.db'}"
    fill(url, os.getenv("CORPUS_VARIANT") == "pruned")
    from optuna_dashboard import run_server

    run_server(url, host="127.0.0.1", port=port)


if __name__ == "__main__":
    main()
