"""A small data-science team's tracking server: the same experiments, runs and models for every
release captured.

    python mlflow_demo.py PORT WORKDIR

Logs into WORKDIR/mlflow.db (sqlite backend store) three experiments with a dozen runs (params,
metrics over a few steps, tags, one small artifact each) and two registered models, then serves
the tracking UI on loopback with one worker. Run ids are drawn from the run names, so every release
and variant shows the same ids. Nothing is sent outside: telemetry and tracking of usage are off.
CORPUS_VARIANT=pruned: the same server after the runs "rf-shallow" and "prophet-weekly" and the
model "demand-forecaster" were deleted.
"""
import hashlib
import os
import signal
import subprocess
import sys
import uuid
from pathlib import Path

os.environ.update(MLFLOW_DISABLE_TELEMETRY="true", DO_NOT_TRACK="true", MLFLOW_ENABLE_SYSTEM_METRICS_LOGGING="false",
                  GIT_PYTHON_REFRESH="quiet")

DAY = 86_400_000
START = 1_717_236_000_000  # 2024-06-01 10:00 UTC

EXPERIMENTS = [  # name, description tag, tags
    ("churn-prediction", "Which subscribers cancel within 90 days", {"team": "growth", "owner": "ana.ferreira"}),
    ("demand-forecast", "Weekly units per store and product line", {"team": "supply", "owner": "jonas.weber"}),
    ("predicción-de-ventas", "Ventas mensuales por región", {"team": "ventas", "owner": "carla.mendez"}),
]
# experiment, run name, params, final metrics, tags
RUNS = [
    (0, "logreg-baseline", {"model": "logistic_regression", "C": "1.0", "max_iter": "200"},
     {"accuracy": 0.812, "f1": 0.744, "auc": 0.861}, {"stage": "baseline", "dataset": "subs-2024-05"}),
    (0, "rf-shallow", {"model": "random_forest", "n_estimators": "100", "max_depth": "6"},
     {"accuracy": 0.836, "f1": 0.771, "auc": 0.884}, {"stage": "tuning", "dataset": "subs-2024-05"}),
    (0, "rf-deep", {"model": "random_forest", "n_estimators": "300", "max_depth": "14"},
     {"accuracy": 0.851, "f1": 0.789, "auc": 0.902}, {"stage": "tuning", "dataset": "subs-2024-05"}),
    (0, "xgb-tuned", {"model": "xgboost", "n_estimators": "400", "max_depth": "8", "learning_rate": "0.05"},
     {"accuracy": 0.874, "f1": 0.812, "auc": 0.927}, {"stage": "candidate", "dataset": "subs-2024-05"}),
    (0, "xgb-early-stop", {"model": "xgboost", "n_estimators": "250", "max_depth": "6", "learning_rate": "0.1"},
     {"accuracy": 0.869, "f1": 0.805, "auc": 0.921}, {"stage": "candidate", "dataset": "subs-2024-06"}),
    (1, "naive-seasonal", {"model": "seasonal_naive", "season": "52"},
     {"mape": 0.231, "rmse": 41.7}, {"stage": "baseline", "region": "north"}),
    (1, "prophet-weekly", {"model": "prophet", "seasonality": "weekly", "changepoints": "25"},
     {"mape": 0.148, "rmse": 29.3}, {"stage": "tuning", "region": "north"}),
    (1, "lightgbm-lags", {"model": "lightgbm", "lags": "8", "num_leaves": "31"},
     {"mape": 0.121, "rmse": 24.8}, {"stage": "candidate", "region": "north"}),
    (1, "lightgbm-lags-holidays", {"model": "lightgbm", "lags": "8", "num_leaves": "63"},
     {"mape": 0.109, "rmse": 22.1}, {"stage": "candidate", "region": "south"}),
    (2, "arima-mensual", {"model": "arima", "order": "2,1,2"},
     {"mape": 0.184, "rmse": 1520.0}, {"stage": "baseline", "región": "norte"}),
    (2, "ets-mensual", {"model": "ets", "trend": "additive"},
     {"mape": 0.162, "rmse": 1390.0}, {"stage": "tuning", "región": "sur"}),
    (2, "gbm-ventas", {"model": "gradient_boosting", "n_estimators": "500"},
     {"mape": 0.137, "rmse": 1210.0}, {"stage": "candidate", "región": "centro"}),
]
# name, description, tags, versions (run name, stage)
MODELS = [
    ("churn-classifier", "Scores subscribers by their risk of cancelling", {"team": "growth"},
     [("rf-deep", "Archived"), ("xgb-tuned", "Production"), ("xgb-early-stop", "Staging")]),
    ("demand-forecaster", "Weekly demand per store", {"team": "supply"},
     [("prophet-weekly", "Archived"), ("lightgbm-lags-holidays", "Staging")]),
]
PRUNED_RUNS = {"rf-shallow", "prophet-weekly"}
PRUNED_MODELS = {"demand-forecaster"}


def run_id(name: str) -> str:
    return hashlib.md5(f"corpus-run:{name}".encode()).hexdigest()


def log(work: Path, pruned: bool) -> None:
    import mlflow
    from mlflow.tracking import MlflowClient

    uri = f"sqlite:///{work / 'mlflow.db'}"
    mlflow.set_tracking_uri(uri)
    mlflow.set_registry_uri(uri)
    client = MlflowClient(tracking_uri=uri, registry_uri=uri)
    artifacts = work / "artifacts"
    ids = []
    for name, description, tags in EXPERIMENTS:
        ids.append(client.create_experiment(name, artifact_location=(artifacts / name).as_uri(), tags=tags))
        client.set_experiment_tag(ids[-1], "mlflow.note.content", description)
    runs = {}
    naming = []  # the name of the run being created: the store draws its id from uuid4
    real_uuid4 = uuid.uuid4
    uuid.uuid4 = lambda: uuid.UUID(run_id(naming.pop())) if naming else real_uuid4()
    for number, (experiment, name, params, metrics, tags) in enumerate(RUNS):
        if pruned and name in PRUNED_RUNS:
            continue
        start = START + number * DAY
        naming.append(name)
        run = client.create_run(ids[experiment], start_time=start,
                                tags={"mlflow.runName": name, "mlflow.user": EXPERIMENTS[experiment][2]["owner"],
                                      "mlflow.source.name": "train.py", "mlflow.source.type": "LOCAL", **tags})
        rid = run.info.run_id
        assert rid == run_id(name), "the store no longer draws run ids from uuid4"
        runs[name] = rid
        for key, value in params.items():
            client.log_param(rid, key, value)
        for key, value in metrics.items():
            for step in range(5):  # a learning curve that reaches the final value
                client.log_metric(rid, key, round(value * (0.8 + 0.05 * step), 4), timestamp=start + step * 60_000,
                                  step=step)
        notes = work / "notes.txt"
        notes.write_text(f"Run {name}: trained on {tags.get('dataset', 'the monthly sales')}.\n", encoding="utf-8")
        client.log_artifact(rid, str(notes))
        client.set_terminated(rid, "FINISHED", end_time=start + 45 * 60_000)
    for name, description, tags, versions in MODELS:
        if pruned and name in PRUNED_MODELS:
            continue
        client.create_registered_model(name, tags=tags, description=description)
        for run_name, stage in versions:
            if run_name not in runs:
                continue
            version = client.create_model_version(name, f"runs:/{runs[run_name]}/notes.txt", runs[run_name],
                                                  description=f"Trained by the run {run_name}")
            client.transition_model_version_stage(name, version.version, stage)


def main() -> None:
    port, work = sys.argv[1], Path(sys.argv[2])
    (work / "mlflow.db").unlink(missing_ok=True)
    log(work, os.getenv("CORPUS_VARIANT") == "pruned")
    uri = f"sqlite:///{work / 'mlflow.db'}"
    bin_dir = Path(sys.executable).parent  # the server starts gunicorn (or uvicorn) from the venv
    env = dict(os.environ, PATH=f"{bin_dir}{os.pathsep}{os.environ.get('PATH', '')}")
    # its own session, so that stopping this script stops the server's workers too
    server = subprocess.Popen([str(bin_dir / "mlflow"), "server", "--host", "127.0.0.1", "--port", port, "--workers", "1",
                               "--backend-store-uri", uri, "--default-artifact-root", (work / "artifacts").as_uri()],
                              env=env, start_new_session=True)
    signal.signal(signal.SIGTERM, lambda *_: os.killpg(server.pid, signal.SIGTERM))
    try:
        server.wait()
    finally:
        if server.poll() is None:
            os.killpg(server.pid, signal.SIGTERM)
            server.wait()


if __name__ == "__main__":
    main()
