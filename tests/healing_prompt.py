"""Builds healing prompts the way the healing manager writes them, for the local provider's tests.

The HTML is captured from the live page with the manager's own cleaning script, so the provider
sees what it would see in a run.
"""

CLEANED_BODY = """() => {
    const clone = document.body.cloneNode(true);
    clone.querySelectorAll('script, style, noscript, svg, link[rel=stylesheet]').forEach(el => el.remove());
    clone.querySelectorAll('[data-gtm-click], [data-analytics]').forEach(el => {
        el.removeAttribute('data-gtm-click');
        el.removeAttribute('data-analytics');
    });
    return clone.innerHTML;
}"""
TRUNCATED = "\n<!-- [HTML TRUNCADO - se muestran los primeros elementos] -->"


def captured_html(page, max_length: int = 15000) -> str:
    html = page.evaluate(CLEANED_BODY)
    return html[:max_length] + TRUNCATED if len(html) > max_length else html


def first_prompt(failed_selector, element_name, action_context, html_content, step_text="",
                 scenario_name="", feature_name="", page_url="http://127.0.0.1/", page_title=""):
    return (
        "Eres un experto en automatización de pruebas con Playwright. Un selector ha fallado y necesito "
        "que analices el HTML actual de la página para encontrar el selector correcto.\n\n"
        "\n\n## CONTEXTO DE LA PRUEBA\n\n- **Feature:** " + feature_name
        + "\n- **Escenario:** " + scenario_name
        + "\n- **Paso actual:** " + step_text
        + "\n- **Acción deseada:** " + action_context
        + "\n- **Nombre del elemento en el POM:** " + element_name
        + "\n- **URL actual:** " + page_url
        + "\n- **Título de la página:** " + page_title
        + "\n- **¿Es Salesforce?**: No"
        + "\n\n## SELECTOR QUE FALLÓ\n\n```\n" + failed_selector
        + "\n```\n\n## INSTRUCCIONES CRÍTICAS\n\n1. Analiza el HTML de la página que te proporciono abajo.\n"
        "7. NO inventes elementos. Si no encuentras un elemento que corresponda al contexto, responde SOLO "
        "con: NO_MATCH\n\n## REGLAS CRÍTICAS\n\n- Considera el nombre del elemento \"" + element_name
        + "\" como pista de qué se busca.\n- La acción \"" + action_context
        + "\" te indica qué tipo de elemento es:\n  - \"click\" → botón, link, elemento interactuable\n"
        "  - \"fill\" → input, textarea, campo de entrada\n  - \"select\" → select, dropdown, elemento con "
        "opciones\n\n## HTML ACTUAL DE LA PÁGINA\n\n```html\n" + html_content
        + "\n```\n\n## RESPUESTA\n\nResponde ÚNICAMENTE con el selector (CSS o XPath), sin explicaciones.\n"
        "Si es ambiguo o no encuentras exactamente 1 elemento, responde: NO_MATCH"
    )


def retry_prompt(failed_attempts: list[dict], **values) -> str:
    section = ("\n## ⚠️ SELECTORES YA INTENTADOS (TODOS FALLARON)\n\n"
               "Los siguientes selectores fueron sugeridos previamente pero NO funcionaron:\n\n")
    for i, attempt in enumerate(failed_attempts, 1):
        section += f"  {i}. `{attempt['selector']}` → ❌ {attempt['reason']}\n"
    section += "\n**IMPORTANTE:** NO repitas ninguno de estos selectores. Necesito una alternativa DIFERENTE.\n"
    heading = "## HTML ACTUAL DE LA PÁGINA"
    return first_prompt(**values).replace(heading, section + "\n" + heading)
