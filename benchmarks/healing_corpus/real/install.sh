#!/usr/bin/env bash
# One throw-away venv per captured release, outside the repo (CORPUS_VENVS, default /tmp/corpus-apps).
set -u
root=${CORPUS_VENVS:-/tmp/corpus-apps}
mkdir -p "$root"
mk() {
    name=$1; shift
    [ -x "$root/$name/bin/python" ] && return 0
    python3 -m venv "$root/$name" && "$root/$name/bin/pip" install -q "$@" > "$root/$name.log" 2>&1
    echo "$name: $?"
}
mk fa-1.6.1 "flask-admin==1.6.1" "flask==2.2.5" "werkzeug==2.2.3" "flask-sqlalchemy==3.0.5" "sqlalchemy==1.4.52" "wtforms==3.0.1" &
mk fa-2.0.2 "flask-admin[sqlalchemy]==2.0.2" "flask>=3" "flask-sqlalchemy>=3.1" "sqlalchemy>=2" &
mk fa-2.2.1 "flask-admin[sqlalchemy]==2.2.1" &
mk drf-3.11.2 "djangorestframework==3.11.2" "django==3.2.25" &
mk drf-3.13.1 "djangorestframework==3.13.1" "django==3.2.25" &
mk drf-3.16.1 "djangorestframework==3.16.1" "django==5.2.*" &
mk wt-5.2 "wagtail==5.2.8" &
mk wt-6.4 "wagtail==6.4.2" &
mk wt-7.4 "wagtail==7.4.4" &
mk mk-8.5 "mkdocs-material==8.5.11" "mkdocs==1.4.3" &
mk mk-9.1 "mkdocs-material==9.1.21" "mkdocs==1.5.3" &
mk mk-9.6 "mkdocs-material==9.6.23" &
mk fab-3.0.1 "flask-appbuilder==3.0.1" "flask==1.1.4" "werkzeug==1.0.1" "jinja2==2.11.3" "markupsafe==2.0.1" \
    "itsdangerous==1.1.0" "flask-sqlalchemy==2.4.4" "sqlalchemy==1.3.24" "wtforms==2.3.3" "flask-wtf==0.14.3" "email-validator==1.3.1" &
mk fab-3.4.5 "flask-appbuilder==3.4.5" "flask==1.1.4" "werkzeug==1.0.1" "jinja2==2.11.3" "markupsafe==2.0.1" \
    "itsdangerous==1.1.0" "flask-sqlalchemy==2.5.1" "sqlalchemy==1.3.24" "wtforms==2.3.3" "flask-wtf==0.14.3" "email-validator==1.3.1" &
mk fab-5.3.1 "flask-appbuilder==5.3.1" &
mk sp-1.2 "sphinx-rtd-theme==1.2.2" "sphinx==6.2.1" &
mk sp-2.0 "sphinx-rtd-theme==2.0.0" "sphinx==7.2.6" &
mk sp-3.0 "sphinx-rtd-theme==3.0.2" "sphinx==8.1.3" &
mk sw-0.5.2 "sqlite-web==0.5.2" "flask==2.3.3" "werkzeug==2.3.8" "peewee==3.16.3" "pygments==2.16.1" &
mk sw-0.6.4 "sqlite-web==0.6.4" "flask==3.0.3" "werkzeug==3.0.6" "peewee==3.17.6" "pygments==2.18.0" &
mk sw-0.8.2 "sqlite-web==0.8.2" "flask==3.1.3" "peewee==4.5.3" "pygments==2.21.0" &
mk ru-2.1.0 "roundup==2.1.0" &
mk ru-2.4.0 "roundup==2.4.0" &
mk ru-2.6.0 "roundup==2.6.0" &
mk os-2.1 "django-oscar[sorl-thumbnail]==2.1.1" "django==3.0.14" "pillow==9.5.0" &
mk os-3.2 "django-oscar[sorl-thumbnail]==3.2.4" "django==4.2.*" "pillow==9.5.0" &
mk os-4.2 "django-oscar[sorl-thumbnail]==4.2.1" "whoosh==2.7.4" &
mk gr-3.50 "gradio==3.50.2" "gradio-client==0.6.1" "fastapi==0.104.1" "starlette==0.27.0" "pydantic==2.5.3" \
    "httpx==0.25.2" "huggingface-hub==0.19.4" "numpy==1.26.4" "pandas==2.1.4" "uvicorn==0.24.0" "websockets==11.0.3" &
mk gr-4.44 "gradio==4.44.1" "fastapi==0.112.4" "pydantic==2.9.2" "huggingface-hub==0.25.2" "numpy==1.26.4" "pandas==2.2.3" &
mk gr-5.49 "gradio==5.49.1" "fastapi==0.163.2" "starlette==0.52.1" "pydantic==2.11.10" &
mk mlf-1.30.1 "mlflow==1.30.1" "flask==2.2.5" "werkzeug==2.2.3" "sqlalchemy==1.4.52" "numpy==1.26.4" "pandas==1.5.3" \
    "scipy==1.11.4" "protobuf==3.20.3" "setuptools<70" &
mk mlf-2.9.2 "mlflow==2.9.2" "numpy==1.26.4" "pandas==2.1.4" "sqlalchemy<2.1" "setuptools<70" &
mk mlf-3.1.4 "mlflow==3.1.4" "sqlalchemy==2.0.*" &
mk sqla-0.10.3 "sqladmin==0.10.3" "starlette==0.26.1" "sqlalchemy==1.4.52" "wtforms==3.0.1" "jinja2==3.1.2" \
    "python-multipart==0.0.6" "uvicorn==0.22.0" &
mk sqla-0.16.1 "sqladmin==0.16.1" "starlette==0.32.0.post1" "sqlalchemy==2.0.25" "wtforms==3.1.2" "jinja2==3.1.3" \
    "python-multipart==0.0.6" "uvicorn==0.25.0" &
mk sqla-0.32.0 "sqladmin==0.32.0" "sqlalchemy==2.0.*" "uvicorn==0.58.0" "python-multipart" &
mk od-0.8.1 "optuna-dashboard==0.8.1" "optuna==3.1.1" "sqlalchemy==1.4.52" "alembic==1.12.1" "numpy==1.26.4" "bottle==0.12.25" &
mk od-0.13.0 "optuna-dashboard==0.13.0" "optuna==3.4.0" "sqlalchemy==2.0.*" "numpy==1.26.4" "bottle==0.12.25" &
mk od-0.20.0 "optuna-dashboard==0.20.0" "optuna==4.5.*" &
mk lc-2.15.1 "locust==2.15.1" "flask==2.3.3" "werkzeug==2.3.8" "flask-cors==4.0.2" "flask-basicauth==0.2.0" \
    "gevent==23.9.1" "geventhttpclient==2.0.11" "pyzmq==25.1.2" "requests==2.31.0" &
mk lc-2.24.1 "locust==2.24.1" "flask==3.0.3" "werkzeug==3.0.6" "gevent==24.2.1" "geventhttpclient==2.0.12" &
mk lc-2.43.4 "locust==2.43.4" &
mk st-1.12 "streamlit==1.12.2" "altair==4.2.2" "numpy==1.26.4" "pandas==1.5.3" "pyarrow==14.0.2" "protobuf==3.20.3" \
    "click==8.1.7" "tornado==6.4" "pillow==9.5.0" "watchdog<4" "importlib-metadata<7" &
mk st-1.30 "streamlit==1.30.0" "numpy==1.26.4" "pandas==2.1.4" "pyarrow==14.0.2" "altair==5.2.0" "protobuf==4.25.3" "pillow==10.2.0" &
mk st-1.49 "streamlit==1.49.1" &
mk dash-2.3.1 "dash==2.3.1" "dash-core-components==2.0.0" "dash-html-components==2.0.0" "dash-table==5.0.0" \
    "flask==2.0.3" "werkzeug==2.0.3" "jinja2==3.0.3" "itsdangerous==2.0.1" "plotly==5.6.0" "flask-compress==1.10.1" &
mk dash-2.18.2 "dash==2.18.2" "flask==3.0.3" "werkzeug==3.0.6" "plotly==5.24.1" &
mk dash-4.5.2 "dash==4.5.2" &
mk ng-1.2 "nicegui==1.2.24" "fastapi==0.95.2" "pydantic==1.10.13" "python-socketio==5.8.0" "python-engineio==4.4.1" &
mk ng-1.4 "nicegui==1.4.37" &
mk ng-3.4 "nicegui==3.4.1" &
wait
