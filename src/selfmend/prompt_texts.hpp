// The fixed wording of the prompts sent to the AI provider. The model's
// answer format (one selector on one line, or NO_MATCH) is what the reply
// extraction relies on, so these texts change only together with it.
#pragma once

namespace selfmend::prompt_text {

// First prompt: fixed pieces in the order they are joined, each followed
// by the inserted value named in its comment.

// Followed by the Salesforce block, or nothing.
inline constexpr char opening[] =
    "Eres un experto en automatización de pruebas con Playwright. Un selector ha fallado y necesito que analices el HTML actual de la página para encontrar el selector correcto.\n"
    "\n";

// Followed by feature_name.
inline constexpr char context_heading[] =
    "\n"
    "\n"
    "## CONTEXTO DE LA PRUEBA\n"
    "\n"
    "- **Feature:** ";

// Followed by scenario_name.
inline constexpr char scenario_label[] =
    "\n"
    "- **Escenario:** ";

// Followed by step_text.
inline constexpr char step_label[] =
    "\n"
    "- **Paso actual:** ";

// Followed by action_context.
inline constexpr char action_label[] =
    "\n"
    "- **Acción deseada:** ";

// Followed by element_name.
inline constexpr char element_label[] =
    "\n"
    "- **Nombre del elemento en el POM:** ";

// Followed by page_url.
inline constexpr char url_label[] =
    "\n"
    "- **URL actual:** ";

// Followed by page_title.
inline constexpr char title_label[] =
    "\n"
    "- **Título de la página:** ";

// Followed by the Salesforce answer.
inline constexpr char salesforce_label[] =
    "\n"
    "- **¿Es Salesforce?**: ";

// Followed by failed_selector.
inline constexpr char failed_selector_heading[] =
    "\n"
    "\n"
    "## SELECTOR QUE FALLÓ\n"
    "\n"
    "```\n";

// Followed by element_name.
inline constexpr char instructions[] =
    "\n"
    "```\n"
    "\n"
    "## INSTRUCCIONES CRÍTICAS\n"
    "\n"
    "1. Analiza el HTML de la página que te proporciono abajo.\n"
    "2. Basándote en el CONTEXTO DE LA PRUEBA (nombre del elemento, acción deseada, paso del test), identifica cuál es el elemento correcto en el HTML.\n"
    "3. Genera UN SOLO selector CSS o XPath que localice ese elemento de forma precisa y ÚNICA.\n"
    "4. ⚠️ **CRÍTICO**: El selector DEBE encontrar exactamente 1 elemento (no cero, no múltiples).\n"
    "5. El selector debe ser lo más específico posible para evitar falsos positivos y ambigüedad.\n"
    "6. Prioriza selectores por: id > data-testid > aria-label > XPath específico > clase única.\n"
    "7. NO inventes elementos. Si no encuentras un elemento que corresponda al contexto, responde SOLO con: NO_MATCH\n"
    "\n"
    "## REGLAS CRÍTICAS\n"
    "\n"
    "- ⚠️ El selector DEBE corresponder exactamente al objetivo de la prueba. No selecciones elementos ambiguos.\n"
    "- ⚠️ Si el selector puede encontrar múltiples elementos, es INVÁLIDO. Debe ser único.\n"
    "- Considera el nombre del elemento \"";

// Followed by action_context.
inline constexpr char action_hint[] =
    "\" como pista de qué se busca.\n"
    "- La acción \"";

// Followed by html_content.
inline constexpr char action_kinds[] =
    "\" te indica qué tipo de elemento es:\n"
    "  - \"click\" → botón, link, elemento interactuable\n"
    "  - \"fill\" → input, textarea, campo de entrada\n"
    "  - \"select\" → select, dropdown, elemento con opciones\n"
    "- Si hay ambigüedad entre varios elementos, elige el que mejor corresponda al contexto del escenario.\n"
    "- En Salesforce, prioriza selectores con atributos de prueba (data-testid, aria-label) sobre clases dinámicas.\n"
    "\n"
    "## HTML ACTUAL DE LA PÁGINA\n"
    "\n"
    "```html\n";

// The closing piece.
inline constexpr char answer_format[] =
    "\n"
    "```\n"
    "\n"
    "## RESPUESTA\n"
    "\n"
    "Responde ÚNICAMENTE con el selector (CSS o XPath), sin explicaciones, sin comillas, sin formato markdown. Solo el selector en una línea.\n"
    "Si es XPath, debe empezar con // o /\n"
    "Si es CSS, debe ser un selector CSS válido.\n"
    "Si es ambiguo o no encuentras exactamente 1 elemento, responde: NO_MATCH";

// Answers on the Salesforce line.
inline constexpr char salesforce_yes[] =
    "Sí, aplicar reglas especiales";

inline constexpr char salesforce_no[] =
    "No";

// Extra rules for Lightning pages, inserted after the opening.
inline constexpr char salesforce_instructions[] =
    "\n"
    "## INSTRUCCIONES ESPECIALES PARA SALESFORCE\n"
    "\n"
    "Salesforce usa Lightning Web Components con características especiales:\n"
    "1. **Shadow DOM**: Los elementos pueden estar dentro de web components con shadow DOM\n"
    "   - Usa atributos data-testid, aria-label cuando estén disponibles\n"
    "   - Busca elementos con namespaces force:* o atributos slds-*\n"
    "   \n"
    "2. **Selectores recomendados en Salesforce** (en orden de preferencia):\n"
    "   - data-testid=\"...\" (más confiable)\n"
    "   - aria-label=\"...\" (visible para usuarios y IA)\n"
    "   - role=\"...\" con aria-label (combinados)\n"
    "   - Clases slds-* combinadas con role (NO solo clases dinámicas)\n"
    "   - XPath específico si es necesario\n"
    "   \n"
    "3. **Selectores a EVITAR en Salesforce**:\n"
    "   - ❌ Clases dinámicas como \"slds-button__text\" solas\n"
    "   - ❌ IDs generados automáticamente (force-id-2847, etc.)\n"
    "   - ❌ Selectores vagos que pueden match múltiples componentes\n"
    "   - ❌ XPath muy genérico que sea ambiguo\n"
    "   \n"
    "4. **CRÍTICO - Unicidad del selector**:\n"
    "   - El selector DEBE encontrar exactamente 1 elemento, no más\n"
    "   - Si hay varios botones similares, el selector debe distinguir el correcto\n"
    "   - Usa aria-label o data-testid para resolver ambigüedad\n";

// Where the retry section goes: before every occurrence of this heading.
inline constexpr char html_heading[] =
    "## HTML ACTUAL DE LA PÁGINA";

// Retry section: heading and introduction, one line per rejected attempt,
// then the closing advice.

inline constexpr char retry_heading[] =
    "\n"
    "## ⚠️ SELECTORES YA INTENTADOS (TODOS FALLARON)\n"
    "\n";

inline constexpr char retry_introduction[] =
    "Los siguientes selectores fueron sugeridos previamente pero NO funcionaron:\n"
    "\n";

// An attempt line: indent, number, number_end, selector, selector_end, reason, line_end.
inline constexpr char attempt_indent[] =
    "  ";

inline constexpr char attempt_number_end[] =
    ". `";

inline constexpr char attempt_selector_end[] =
    "` → ❌ ";

inline constexpr char attempt_line_end[] =
    "\n";

inline constexpr char retry_closing[] =
    "\n"
    "**IMPORTANTE:** NO repitas ninguno de estos selectores. Necesito una alternativa DIFERENTE.\n"
    "Analiza el HTML más cuidadosamente. Tal vez el elemento:\n"
    "- Tiene un ID o clase diferente al esperado\n"
    "- Está dentro de un iframe o shadow DOM\n"
    "- Usa un atributo name, placeholder, aria-label u otro identificador\n"
    "- Requiere un XPath más específico\n";

}  // namespace selfmend::prompt_text
