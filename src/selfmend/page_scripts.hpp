// The scripts the manager runs in the page, and the texts that stand in
// for or mark the captured HTML.
#pragma once

namespace selfmend::page_text {

// Runs in the browser on a copy of the body, so the live page keeps its
// scripts and attributes and only the cleaned text travels back.
inline constexpr char capture_script[] =
    "() => {\n"
    "                // Clonar el body para no modificar la página\n"
    "                const clone = document.body.cloneNode(true);\n"
    "                \n"
    "                // Remover scripts y styles para reducir ruido\n"
    "                clone.querySelectorAll('script, style, noscript, svg, link[rel=stylesheet]').forEach(el => el.remove());\n"
    "                \n"
    "                // Remover atributos de tracking/analytics que no aportan\n"
    "                clone.querySelectorAll('[data-gtm-click], [data-analytics]').forEach(el => {\n"
    "                    el.removeAttribute('data-gtm-click');\n"
    "                    el.removeAttribute('data-analytics');\n"
    "                });\n"
    "                \n"
    "                return clone.innerHTML;\n"
    "            }";

inline constexpr char truncation_marker[] =
    "\n<!-- [HTML TRUNCADO - se muestran los primeros elementos] -->";

inline constexpr char capture_failed_text[] = "<error>No se pudo capturar el HTML de la página</error>";

// The Salesforce page test and rules.
inline constexpr char body_class_script[] = "() => document.body.className";
inline constexpr char usable_element_script[] = "el => !el.disabled && el.offsetHeight > 0";

}  // namespace selfmend::page_text
