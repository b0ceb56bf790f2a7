"""The compiled modules' hot paths written as a Python developer would
write them, for the side-by-side benchmark in compare.py. Not part of the
package: the texts of the prompt are taken from the build once (turned into
an f-string), everything else is plain Python."""
import datetime
import logging
import os
import re

from tervana_framework.core import selfmend

logger = logging.getLogger("benchmarks.python_twins")

_MARKS = ("failed_selector", "element_name", "action_context", "step_text", "scenario_name",
          "feature_name", "page_url", "page_title", "html_content")


def _prompt_function(salesforce_url):
    """def f(...): return f\"...\" with the build's own wording."""
    marked = {name: f"\ue000{name}\ue001" for name in _MARKS}
    marked["page_url"] = salesforce_url + marked["page_url"]
    text = selfmend.SelfHealingManager()._build_prompt(**marked)
    text = text.replace(salesforce_url, "")
    escaped = text.replace("{", "{{").replace("}", "}}")
    escaped = re.sub("\ue000(\\w+)\ue001", r"{\1}", escaped)
    source = f"def build({', '.join(_MARKS)}):\n    return f{escaped!r}\n"
    namespace = {}
    exec(source, namespace)
    return namespace["build"]


_plain_prompt = _prompt_function("")
_salesforce_prompt = _prompt_function("https://x.lightning.force.com/")

HTML_HEADING = "## HTML ACTUAL DE LA PÁGINA"
RETRY_HEADING = "\n## ⚠️ SELECTORES YA INTENTADOS (TODOS FALLARON)\n\n"
RETRY_INTRODUCTION = "Los siguientes selectores fueron sugeridos previamente pero NO funcionaron:\n\n"
RETRY_CLOSING = (
    "\n"
    "**IMPORTANTE:** NO repitas ninguno de estos selectores. Necesito una alternativa DIFERENTE.\n"
    "Analiza el HTML más cuidadosamente. Tal vez el elemento:\n"
    "- Tiene un ID o clase diferente al esperado\n"
    "- Está dentro de un iframe o shadow DOM\n"
    "- Usa un atributo name, placeholder, aria-label u otro identificador\n"
    "- Requiere un XPath más específico\n"
)
CAPTURE_SCRIPT = "() => document.body.innerHTML"
MARKER = "\n<!-- [HTML TRUNCADO - se muestran los primeros elementos] -->"
INVALID_PATTERNS = ("http", "www.", "no se encontr", "no_match", "no match", "error", "sorry")
SELECTOR_PATTERN = re.compile(r'^[a-zA-Z#.\[\]@\-_:="\'\s\w\(\)>~\+\*\^$|,]+$')
FENCE_OPENING = re.compile(r"^```[A-Za-z0-9_+-]*\n")


class SelfHealingManager:
    def __init__(self):
        self.enabled = os.getenv("SELF_HEALING_ENABLED", "false").lower() == "true"
        self.model = os.getenv("SELF_HEALING_MODEL", "") or None
        self.auto_update_pom = os.getenv("SELF_HEALING_AUTO_UPDATE_POM", "false").lower() == "true"
        self.max_retries = int(os.getenv("SELF_HEALING_MAX_RETRIES", "2"))
        self.log_suggestions = os.getenv("SELF_HEALING_LOG_SUGGESTIONS", "true").lower() == "true"
        self.max_html_length = int(os.getenv("SELF_HEALING_MAX_HTML_LENGTH", "15000"))
        self.confidence_threshold = float(os.getenv("SELF_HEALING_CONFIDENCE_THRESHOLD", "0.7"))
        self.healing_log = []
        self._cache = {}
        self._failed_suggestions = {}
        self._provider = None
        self._verified_nth_index = None

    def _get_provider(self):
        return self._provider

    def attempt_heal(self, page, failed_selector, element_name, action_context,
                     step_text="", scenario_name="", feature_name=""):
        if not self.enabled:
            return None
        cache_key = f"{failed_selector}|{page.url}"
        if cache_key in self._cache:
            cached = self._cache[cache_key]
            logger.info(f"SELF_HEALING: Usando selector cacheado: {cached}")
            return cached
        if not self._get_provider():
            return None
        html_content = self._capture_relevant_html(page)
        failed_attempts = []
        max_ai_attempts = self.max_retries + 1
        ai_call_count = 0
        print(f"   🔍 SELF-HEALING: Buscando selector alternativo (máx {max_ai_attempts} intentos con IA)...")
        while ai_call_count < max_ai_attempts:
            ai_call_count += 1
            context = dict(failed_selector=failed_selector, element_name=element_name,
                           action_context=action_context, step_text=step_text,
                           scenario_name=scenario_name, feature_name=feature_name,
                           page_url=page.url, page_title=page.title(), html_content=html_content)
            if failed_attempts:
                prompt = self._build_retry_prompt(**context, failed_attempts=failed_attempts)
            else:
                prompt = self._build_prompt(**context)
            print(f"   🤖 Llamada IA #{ai_call_count}...")
            suggested = self._call_gemini(prompt)
            if not suggested:
                print("   ❌ IA no pudo sugerir un selector")
                break
            print(f"   💡 IA sugiere: {suggested}")
            if any(attempt["selector"] == suggested for attempt in failed_attempts):
                print("   ⚠️ IA repitió el mismo selector, pidiendo otro...")
                continue
            if cache_key in self._failed_suggestions and suggested in self._failed_suggestions[cache_key]:
                print("   ⚠️ Selector ya fue rechazado anteriormente, pidiendo otro...")
                failed_attempts.append({"selector": suggested, "reason": "ya rechazado en ejecución anterior"})
                continue
            if self._verify_selector(page, suggested):
                nth_idx = self._verified_nth_index
                final = suggested if nth_idx is None else f"{suggested} >> nth={nth_idx}"
                self._register_healing(failed_selector=failed_selector, suggested_selector=final,
                                       element_name=element_name, action_context=action_context,
                                       step_text=step_text, scenario_name=scenario_name,
                                       feature_name=feature_name, page_url=page.url, success=True)
                self._cache[cache_key] = final
                if self.log_suggestions:
                    print("\n🔧 SELF-HEALING ACTIVADO")
                    print(f"   Selector original (fallido): {failed_selector}")
                    print(f"   Selector sugerido por IA:    {final}")
                    print(f"   Elemento: {element_name}")
                    print(f"   Acción: {action_context}")
                    if ai_call_count > 1:
                        print(f"   🔄 Resuelto en intento #{ai_call_count} de IA")
                    if nth_idx is not None:
                        print(f"   ℹ️  Múltiples elementos, usando el #{nth_idx + 1} (visible)")
                    print("   ✅ Selector verificado - elemento encontrado e interactuable\n")
                return final
            try:
                count = page.locator(suggested).count()
            except Exception:
                count = 0
            if count == 0:
                reason = "0 elementos encontrados en la página"
            elif count > 1:
                reason = f"{count} elementos encontrados (ninguno visible/interactuable)"
            else:
                reason = "elemento encontrado pero no visible/interactuable"
            failed_attempts.append({"selector": suggested, "reason": reason})
            print(f"   ❌ Rechazado: {reason}")
            if cache_key not in self._failed_suggestions:
                self._failed_suggestions[cache_key] = []
            self._failed_suggestions[cache_key].append(suggested)
            self._register_healing(failed_selector=failed_selector, suggested_selector=suggested,
                                   element_name=element_name, action_context=action_context,
                                   step_text=step_text, scenario_name=scenario_name,
                                   feature_name=feature_name, page_url=page.url, success=False)
            if ai_call_count < max_ai_attempts:
                print("   🔄 Pidiendo alternativa a IA...")
        if self.log_suggestions and failed_attempts:
            print(f"\n⚠️ SELF-HEALING: No se encontró selector válido después de {ai_call_count} intento(s)")
            print(f"   Original: {failed_selector}")
            print("   Intentos fallidos:")
            for attempt in failed_attempts:
                print(f"     - '{attempt['selector']}' → {attempt['reason']}")
            print("   💡 Sugerencia: Verificar que la página cargó completamente\n")
        return None

    def _capture_relevant_html(self, page):
        try:
            html = page.evaluate(CAPTURE_SCRIPT)
            if len(html) > self.max_html_length:
                html = html[:self.max_html_length] + MARKER
            return html
        except Exception as e:
            logger.warning(f"SELF_HEALING: Error capturando HTML: {e}")
            return "<error>No se pudo capturar el HTML de la página</error>"

    def _build_prompt(self, failed_selector, element_name, action_context, step_text,
                      scenario_name, feature_name, page_url, page_title, html_content):
        lowered = page_url.lower()
        build = (_salesforce_prompt if "salesforce.com" in lowered or "lightning.force.com" in lowered
                 else _plain_prompt)
        return build(failed_selector, element_name, action_context, step_text, scenario_name,
                     feature_name, page_url, page_title, html_content)

    def _build_retry_prompt(self, failed_selector, element_name, action_context, step_text,
                            scenario_name, feature_name, page_url, page_title, html_content,
                            failed_attempts):
        lines = "".join(f"  {i}. `{attempt['selector']}` → ❌ {attempt['reason']}\n"
                        for i, attempt in enumerate(failed_attempts, 1))
        section = f"{RETRY_HEADING}{RETRY_INTRODUCTION}{lines}{RETRY_CLOSING}"
        base = self._build_prompt(failed_selector=failed_selector, element_name=element_name,
                                  action_context=action_context, step_text=step_text,
                                  scenario_name=scenario_name, feature_name=feature_name,
                                  page_url=page_url, page_title=page_title,
                                  html_content=html_content)
        if HTML_HEADING in base:
            return base.replace(HTML_HEADING, f"{section}\n{HTML_HEADING}")
        return base + "\n" + section

    def _call_gemini(self, prompt):
        try:
            provider = self._get_provider()
            if not provider:
                return None
            response = provider.generate(prompt, temperature=0.1)
            if not response:
                return None
            selector = FENCE_OPENING.sub("", response.strip())
            selector = selector.replace("```", "").replace("`", "").strip()
            if "\n" in selector:
                selector = selector.split("\n")[0].strip()
            if selector.upper() == "NO_MATCH" or not selector:
                logger.info("SELF_HEALING: IA no encontró un selector válido (NO_MATCH)")
                return None
            if not self._is_valid_selector(selector):
                logger.warning(f"SELF_HEALING: Selector inválido recibido de IA: {selector}")
                return None
            return selector
        except Exception as e:
            logger.error(f"SELF_HEALING: Error llamando a proveedor de IA: {e}")
            return None

    def _is_valid_selector(self, selector):
        if len(selector) < 2:
            return False
        if selector.startswith("/"):
            return True
        lowered = selector.lower()
        for pattern in INVALID_PATTERNS:
            if pattern in lowered:
                return False
        return bool(SELECTOR_PATTERN.match(selector))

    def _verify_selector(self, page, selector):
        try:
            locator = page.locator(selector)
            count = locator.count()
            if count == 0:
                logger.warning(f"SELF_HEALING: Selector '{selector}' encontró 0 elementos. Rechazando.")
                return False
            if count == 1:
                return self._verify_single_element(page, selector, locator)
            logger.info(f"SELF_HEALING: Selector '{selector}' encontró {count} elementos. "
                        "Intentando con elementos visibles/interactuables...")
            for idx in range(min(count, 2)):
                candidate = locator.nth(idx)
                try:
                    if candidate.is_visible():
                        self._verified_nth_index = idx
                        logger.info(f"SELF_HEALING: Usando elemento #{idx + 1} de {count} "
                                    "(primer visible/interactuable)")
                        return True
                except Exception:
                    continue
            self._verified_nth_index = 0
            logger.warning(f"SELF_HEALING: Ningún elemento visible de {count}. "
                           "Usando el primero como fallback.")
            return True
        except Exception as e:
            logger.error(f"SELF_HEALING: Error verificando selector '{selector}': {e}")
            return False

    def _verify_single_element(self, page, selector, locator):
        self._verified_nth_index = None
        if self._is_salesforce_page(page):
            return self._validate_salesforce_selector(page, locator)
        try:
            if not locator.is_visible():
                logger.warning(f"SELF_HEALING: Selector '{selector}' encontró elemento pero NO es visible.")
                return False
        except Exception as e:
            logger.debug(f"SELF_HEALING: No se pudo verificar visibilidad: {e}")
        return True

    def _is_salesforce_page(self, page):
        try:
            url = page.url.lower()
            if "salesforce.com" in url or "lightning.force.com" in url:
                return True
            body_class = page.evaluate("() => document.body.className")
            return bool(body_class) and "slds" in body_class.lower()
        except Exception:
            return False

    def _validate_salesforce_selector(self, page, locator):
        return True

    def _register_healing(self, failed_selector, suggested_selector, element_name,
                          action_context, step_text, scenario_name, feature_name, page_url,
                          success):
        self.healing_log.append({
            "timestamp": datetime.datetime.now().isoformat(),
            "feature": feature_name,
            "scenario": scenario_name,
            "step": step_text,
            "element_name": element_name,
            "action": action_context,
            "original_selector": failed_selector,
            "suggested_selector": suggested_selector,
            "page_url": page_url,
            "success": bool(success),
        })

    def get_healing_summary(self):
        total = len(self.healing_log)
        successful = sum(1 for entry in self.healing_log if entry["success"])
        return {
            "total_attempts": total,
            "successful": successful,
            "failed": total - successful,
            "success_rate": f"{successful / total * 100:.1f}%" if total > 0 else "N/A",
            "healings": self.healing_log,
        }

    def get_healing_report_entries(self):
        return [
            {
                "type": "self_healing",
                "status": "healed" if entry["success"] else "failed",
                "message": (
                    f"🔧 Self-Healing activado: Se buscaba el localizador '{entry['original_selector']}' "
                    f"y la IA creó '{entry['suggested_selector']}' para avanzar."
                    if entry["success"] else
                    f"⚠️ Self-Healing intentado pero falló: Se buscaba '{entry['original_selector']}', "
                    f"la IA sugirió '{entry['suggested_selector']}' pero no se encontró el elemento."
                ),
                "step": entry["step"],
                "scenario": entry["scenario"],
                "feature": entry["feature"],
                "timestamp": entry["timestamp"],
            }
            for entry in self.healing_log
        ]

    def clear_cache(self):
        self._cache.clear()
        self._failed_suggestions.clear()

    def clear_log(self):
        self.healing_log.clear()


# ---- stephook's step hooks ------------------------------------------------

ACTION_GROUPS = (
    (("click", "clic", "presion", "pulso", "tap"), "hacer click en el elemento"),
    (("relleno", "escribo", "ingreso", "fill", "type", "input"), "escribir texto en el campo"),
    (("verifico", "valido", "compruebo", "assert", "should", "debería"), "verificar/validar el elemento"),
    (("selecciono", "select", "elijo", "choose"), "seleccionar una opción"),
    (("espero", "wait", "aguardo"), "esperar a que el elemento esté disponible"),
    (("obtengo", "extraigo", "get", "extract", "leo"), "obtener/extraer información del elemento"),
    (("scroll", "desplazo"), "hacer scroll hacia el elemento"),
    (("hover", "paso el mouse", "muevo"), "pasar el mouse sobre el elemento"),
    (("drag", "arrastro"), "arrastrar el elemento"),
)


def _infer_action_from_step(step_text):
    step_lower = step_text.lower()
    for keywords, action in ACTION_GROUPS:
        for keyword in keywords:
            if keyword in step_lower:
                return action
    return f"interactuar con el elemento (paso: {step_text[:80]})"


_plugin_manager = None
PluginManager = None  # set by the benchmark to the same stand-in the build uses
after_step_soft_assertions = None


def _get_plugin_manager():
    global _plugin_manager
    if _plugin_manager is None:
        _plugin_manager = PluginManager()
    return _plugin_manager


def before_step(context, step):
    if hasattr(context, "element_locator"):
        scenario_name = ""
        feature_name = ""
        try:
            if getattr(context, "scenario", None):
                scenario_name = context.scenario.name
            if getattr(context, "feature", None):
                feature_name = context.feature.name
        except Exception:
            pass
        action_context = _infer_action_from_step(step.name)
        context.element_locator.set_healing_context(
            step_text=step.name, scenario_name=scenario_name,
            feature_name=feature_name, action_context=action_context)
    _get_plugin_manager().before_step(context, step)


def after_step(context, step):
    after_step_soft_assertions(context, step)
    _get_plugin_manager().after_step(context, step)
    if getattr(context, "ostrel_enabled", False) and hasattr(context, "ostrel_hooks"):
        try:
            context.ostrel_hooks.after_step(context, step)
        except Exception as e:
            print(f"⚠️ Error en after_step Ostrel: {e}")
