// What attempt_heal tells the console and the retry prompt, word for word.
// Texts split around an inserted value are named *_before / *_after.
#pragma once

namespace selfmend::healing_text {

// Why a suggestion was not accepted (the `reason` of a failed attempt).
inline constexpr char reason_rejected_earlier[] = "ya rechazado en ejecución anterior";
inline constexpr char reason_no_match[] = "0 elementos encontrados en la página";
inline constexpr char reason_several_after[] =
    " elementos encontrados (ninguno visible/interactuable)";
inline constexpr char reason_not_usable[] = "elemento encontrado pero no visible/interactuable";

// Progress, printed whatever log_suggestions says.
inline constexpr char header_before[] =
    "   🔍 SELF-HEALING: Buscando selector alternativo (máx ";
inline constexpr char header_after[] = " intentos con IA)...";
inline constexpr char ai_call_before[] = "   🤖 Llamada IA #";
inline constexpr char ai_call_after[] = "...";
inline constexpr char no_suggestion[] = "   ❌ IA no pudo sugerir un selector";
inline constexpr char suggestion_before[] = "   💡 IA sugiere: ";
inline constexpr char repeated[] = "   ⚠️ IA repitió el mismo selector, pidiendo otro...";
inline constexpr char rejected_earlier[] =
    "   ⚠️ Selector ya fue rechazado anteriormente, pidiendo otro...";
inline constexpr char rejection_before[] = "   ❌ Rechazado: ";
inline constexpr char asking_again[] = "   🔄 Pidiendo alternativa a IA...";

// Failure summary, only with log_suggestions.
inline constexpr char summary_title_before[] =
    "\n⚠️ SELF-HEALING: No se encontró selector válido después de ";
inline constexpr char summary_title_after[] = " intento(s)";
inline constexpr char summary_original_before[] = "   Original: ";
inline constexpr char summary_attempts[] = "   Intentos fallidos:";
inline constexpr char summary_attempt_before[] = "     - '";
inline constexpr char summary_attempt_between[] = "' → ";
inline constexpr char summary_hint[] =
    "   💡 Sugerencia: Verificar que la página cargó completamente\n";

// Success banner, only with log_suggestions.
inline constexpr char banner_title[] = "\n🔧 SELF-HEALING ACTIVADO";
inline constexpr char banner_original_before[] = "   Selector original (fallido): ";
inline constexpr char banner_suggested_before[] = "   Selector sugerido por IA:    ";
inline constexpr char banner_element_before[] = "   Elemento: ";
inline constexpr char banner_action_before[] = "   Acción: ";
inline constexpr char banner_retry_before[] = "   🔄 Resuelto en intento #";
inline constexpr char banner_retry_after[] = " de IA";
inline constexpr char banner_several_before[] = "   ℹ️  Múltiples elementos, usando el #";
inline constexpr char banner_several_after[] = " (visible)";
inline constexpr char banner_verified[] =
    "   ✅ Selector verificado - elemento encontrado e interactuable\n";

// The chained form that picks one match of several.
inline constexpr char nth_suffix_before[] = " >> nth=";

// The one log record of the loop, on a cache hit.
inline constexpr char cached_before[] = "SELF_HEALING: Usando selector cacheado: ";

}  // namespace selfmend::healing_text
