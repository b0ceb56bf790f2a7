// Documentation texts of the module, the class and its methods.
#pragma once

namespace selfmend::doc {

// Adjacent literals join into one array. The opening and closing newlines are part of the text, so
// it starts with an empty line. CPython reads C documentation strings as UTF-8, so the accented
// letters need this source kept in that encoding.
inline constexpr char module[] =
    "\n"
    "Self-Healing Manager para Orsa-Playwright-Engine\n"
    "Usa IA para encontrar selectores alternativos cuando un localizador falla.\n"
    "Soporta múltiples proveedores: Gemini, OpenAI, Anthropic, Ollama (local).\n"
    "Proporciona contexto completo de la prueba para que la IA sugiera el selector correcto.\n";

inline constexpr char manager_class[] =
    "\n"
    "    Manager de Self-Healing con IA.\n"
    "    \n"
    "    Cuando un selector no encuentra un elemento, este manager:\n"
    "    1. Captura el HTML relevante de la página\n"
    "    2. Construye un prompt con contexto completo (selector fallido, acción deseada, paso del test)\n"
    "    3. Envía al proveedor de IA configurado para obtener un selector alternativo\n"
    "    4. Retorna el selector sugerido para reintentar\n"
    "    5. Registra el healing para el reporte\n"
    "    \n"
    "    Proveedores soportados (configurados via AI_PROVIDER en .env):\n"
    "    - gemini (default) - Google Gemini\n"
    "    - openai - OpenAI / Azure OpenAI\n"
    "    - anthropic - Claude\n"
    "    - ollama - Modelos locales via Ollama\n"
    "    ";

// CPython splits a __text_signature__ off a method's doc only when the text starts with the bare
// method name and closes the signature with a "--" line. This one starts with the class name, so
// the signature stays readable in __doc__. The method texts below follow the same form.
inline constexpr char init[] =
    "SelfHealingManager.__init__(self)";

// attempt_heal asks for the provider only after a cache miss, and a false result there ends the
// request with None.
inline constexpr char get_provider[] =
    "SelfHealingManager._get_provider(self)\n"
    "\n"
    "Obtiene o crea el proveedor de IA (lazy initialization).";

// The three '' defaults are filled in by Manager_attempt_heal, so a changed default must be
// changed there too. None also comes back when healing is disabled or no provider exists. An
// accepted selector may carry a suffix with the index of the matched element.
inline constexpr char attempt_heal[] =
    "SelfHealingManager.attempt_heal(self, page, str failed_selector: str, str element_name: str, str action_context: str, str step_text: str = '', str scenario_name: str = '', str feature_name: str = '') -> Optional[str]\n"
    "\n"
    "Intenta encontrar un selector alternativo usando IA.\n"
    "\n"
    "Args:\n"
    "    page: Página de Playwright activa\n"
    "    failed_selector: El selector CSS/XPath que falló\n"
    "    element_name: Nombre del elemento en el POM (ej: \"login_button\")\n"
    "    action_context: Qué acción se quería realizar (ej: \"click\", \"fill con 'admin'\")\n"
    "    step_text: Texto completo del paso Gherkin que se está ejecutando\n"
    "    scenario_name: Nombre del escenario actual\n"
    "    feature_name: Nombre del feature actual\n"
    "    \n"
    "Returns:\n"
    "    str: Selector alternativo sugerido por la IA, o None si no se pudo resolver";

// The healing loop runs this step once per request, before the first AI call, and puts the same
// HTML into each prompt of that request.
inline constexpr char capture_relevant_html[] =
    "SelfHealingManager._capture_relevant_html(self, page) -> str\n"
    "\n"
    "Captura el HTML relevante de la página, limitando el tamaño.\n"
    "Intenta obtener solo el body y truncar si es muy largo.";

// The nine parameters after self stand in the order in which build_prompt in healing_loop.cpp lays
// out its values. Keep the two in step.
inline constexpr char build_prompt[] =
    "SelfHealingManager._build_prompt(self, str failed_selector: str, str element_name: str, str action_context: str, str step_text: str, str scenario_name: str, str feature_name: str, str page_url: str, str page_title: str, str html_content: str) -> str\n"
    "\n"
    "Construye un prompt detallado con todo el contexto necesario para que\n"
    "Gemini sugiera el selector correcto.\n"
    "\n"
    "Mejoras para Salesforce:\n"
    "- Instrucciones específicas para shadow DOM\n"
    "- Énfasis en uniqueness del selector\n"
    "- Sugerencia de atributos Salesforce (data-testid, aria-label, force:*)";

// Takes the parameters of _build_prompt plus failed_attempts, a list of dicts with a selector and
// a reason, which the loop fills as suggestions are turned down.
inline constexpr char build_retry_prompt[] =
    "SelfHealingManager._build_retry_prompt(self, str failed_selector: str, str element_name: str, str action_context: str, str step_text: str, str scenario_name: str, str feature_name: str, str page_url: str, str page_title: str, str html_content: str, list failed_attempts: list) -> str\n"
    "\n"
    "Construye un prompt de reintento con contexto de intentos previos fallidos.\n"
    "Le dice a la IA qué selectores ya probó y por qué fallaron.";

// The loop tests the result for truth, so None and an empty string both end the request without
// another call.
inline constexpr char call_gemini[] =
    "SelfHealingManager._call_gemini(self, str prompt: str) -> Optional[str]\n"
    "\n"
    "Llama al proveedor de IA y extrae el selector de la respuesta.";

inline constexpr char is_valid_selector[] =
    "SelfHealingManager._is_valid_selector(self, str selector: str) -> bool\n"
    "\n"
    "Validación básica de que el string parece un selector válido.";

// After a false result the loop counts the matches itself to word the reason for the rejection.
inline constexpr char verify_selector[] =
    "SelfHealingManager._verify_selector(self, page, str selector: str) -> bool\n"
    "\n"
    "Verifica que el selector sugerido encuentra un elemento interactuable en la página.\n"
    "\n"
    "Estrategia:\n"
    "- Si count == 1: Verificar que es visible/interactuable\n"
    "- Si count > 1: Intentar con el primer elemento visible, luego el segundo\n"
    "- Si count == 0: Rechazar";

inline constexpr char verify_single_element[] =
    "SelfHealingManager._verify_single_element(self, page, str selector: str, locator) -> bool\n"
    "\n"
    "Verifica un único elemento encontrado.";

inline constexpr char is_salesforce_page[] =
    "SelfHealingManager._is_salesforce_page(self, page) -> bool\n"
    "\n"
    "Detecta si la página actual es Salesforce.";

inline constexpr char validate_salesforce_selector[] =
    "SelfHealingManager._validate_salesforce_selector(self, page, locator) -> bool\n"
    "\n"
    "Validaciones adicionales para selectores en Salesforce.\n"
    "\n"
    "Salesforce usa:\n"
    "- Shadow DOM (elementos dentro de web components)\n"
    "- Clases dinámicas (force-*, slds-*, etc.)\n"
    "- Lightning Web Components con atributos especiales";

// Called with success False for a suggestion that failed verification and True for the accepted
// one. Repeated or previously rejected suggestions are not registered.
inline constexpr char register_healing[] =
    "SelfHealingManager._register_healing(self, str failed_selector: str, str suggested_selector: str, str element_name: str, str action_context: str, str step_text: str, str scenario_name: str, str feature_name: str, str page_url: str, bool success: bool)\n"
    "\n"
    "Registra un intento de healing para el reporte.";

inline constexpr char get_healing_summary[] =
    "SelfHealingManager.get_healing_summary(self) -> Dict[str, Any]\n"
    "\n"
    "Retorna un resumen de todos los healings realizados.";

inline constexpr char get_healing_report_entries[] =
    "SelfHealingManager.get_healing_report_entries(self) -> List[Dict[str, Any]]\n"
    "\n"
    "Retorna las entradas de healing formateadas para incluir en el reporte HTML.\n"
    "Cada entrada contiene la información necesaria para mostrar en el reporte.";

// Both stores steer attempt_heal: a cached selector ends a request without an AI call, and a
// remembered failure turns a suggestion down without verifying it.
inline constexpr char clear_cache[] =
    "SelfHealingManager.clear_cache(self)\n"
    "\n"
    "Limpia el cache de selectores exitosos y fallos.";

inline constexpr char clear_log[] =
    "SelfHealingManager.clear_log(self)\n"
    "\n"
    "Limpia el registro de healings.";

}  // namespace selfmend::doc
