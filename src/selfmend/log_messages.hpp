// The manager's log records and other fixed texts outside the loop's
// narration and the prompts, word for word. Texts split around an inserted
// value are named *_before / *_between / *_after.
#pragma once

namespace selfmend::log_text {

// Verification (the several-matches choice and its verdicts).
inline constexpr char candidate_before[] = "SELF_HEALING: Usando elemento #";
// The pieces carry their own spaces, as nothing is put between them and the values: 2 and 5 give
// "Usando elemento #2 de 5 (primer visible/interactuable)".
inline constexpr char candidate_between[] = " de ";
inline constexpr char candidate_after[] = " (primer visible/interactuable)";
// Opens a quote that it does not close. The texts that can follow the selector (`several_between`,
// `none_found_after`, `hidden_after`) each start with the closing quote, so a change of quoting
// has to be made in all of them.
inline constexpr char selector_before[] = "SELF_HEALING: Selector '";
inline constexpr char several_between[] = "' encontró ";
// Follows the count: selector "button" with 3 matches reads "Selector 'button' encontró 3
// elementos. Intentando con elementos visibles/interactuables...".
inline constexpr char several_after[] =
    " elementos. Intentando con elementos visibles/interactuables...";
// Takes the number of matches between its two halves, as in "Ningún elemento visible de 4. Usando
// el primero como fallback."
inline constexpr char fallback_before[] = "SELF_HEALING: Ningún elemento visible de ";
inline constexpr char fallback_after[] = ". Usando el primero como fallback.";
// The count is written into the text as 0, so this ending fits only an empty result and takes no
// second value.
inline constexpr char none_found_after[] = "' encontró 0 elementos. Rechazando.";
inline constexpr char hidden_after[] = "' encontró elemento pero NO es visible.";
inline constexpr char verify_error_before[] = "SELF_HEALING: Error verificando selector '";
// Closes the quote opened by `verify_error_before` and leads into the error's text.
inline constexpr char verify_error_between[] = "': ";
inline constexpr char visibility_unknown_before[] =
    "SELF_HEALING: No se pudo verificar visibilidad: ";

// Salesforce rules.
inline constexpr char salesforce_not_usable[] =
    "SELF_HEALING (Salesforce): El selector encontró elemento pero NO es interactuable "
    "(podría estar deshabilitado o hidden).";
// The parenthesis opened here is closed in `salesforce_not_unique_after`, so 3 matches read "(3
// elementos encontrados). Rechazando."
inline constexpr char salesforce_not_unique_before[] =
    "SELF_HEALING (Salesforce): El selector no es único en Salesforce (";
inline constexpr char salesforce_not_unique_after[] = " elementos encontrados). Rechazando.";
inline constexpr char salesforce_unknown_before[] =
    "SELF_HEALING: No se pudo validar interactuabilidad: ";
inline constexpr char salesforce_error_before[] =
    "SELF_HEALING (Salesforce): Error validando selector: ";

// Provider access and answers.
inline constexpr char provider_unavailable_before[] =
    "SELF_HEALING: No se pudo inicializar proveedor de IA: ";
// A whole sentence with no value to insert, unlike the `*_before` texts next to it, which end in a
// space so that the value can follow directly.
inline constexpr char no_match[] = "SELF_HEALING: IA no encontró un selector válido (NO_MATCH)";
inline constexpr char invalid_before[] = "SELF_HEALING: Selector inválido recibido de IA: ";
inline constexpr char provider_error_before[] = "SELF_HEALING: Error llamando a proveedor de IA: ";

// HTML capture.
inline constexpr char capture_error_before[] = "SELF_HEALING: Error capturando HTML: ";

// Report entries.
inline constexpr char healed_before[] = "🔧 Self-Healing activado: Se buscaba el localizador '";
// Closes the quote around the original selector and opens the one around the new selector;
// `healed_after` closes that. With "#a" and "#b" the middle reads "'#a' y la IA creó '#b' para
// avanzar."
inline constexpr char healed_between[] = "' y la IA creó '";
inline constexpr char healed_after[] = "' para avanzar.";
inline constexpr char failed_before[] = "⚠️ Self-Healing intentado pero falló: Se buscaba '";
// Needs a suggested selector to follow, since it opens the quote that `failed_after` closes.
inline constexpr char failed_between[] = "', la IA sugirió '";
inline constexpr char failed_after[] = "' pero no se encontró el elemento.";

}  // namespace selfmend::log_text
