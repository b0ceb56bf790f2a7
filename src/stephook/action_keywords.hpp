// The action keyword table: which phrase a step text implies. Groups are
// tested in order and the first with a keyword inside the lowercased text
// wins; keywords match as plain substrings, so "etapa" counts as "tap".
#pragma once

#include <Python.h>

#include <array>

namespace stephook {

struct ActionGroup {
    std::array<const char*, 6> keywords;  // lower case; unused slots null
    const char* action;
};

inline constexpr ActionGroup action_groups[] = {
    {{"click", "clic", "presion", "pulso", "tap"}, "hacer click en el elemento"},
    {{"relleno", "escribo", "ingreso", "fill", "type", "input"}, "escribir texto en el campo"},
    {{"verifico", "valido", "compruebo", "assert", "should", "debería"},
     "verificar/validar el elemento"},
    {{"selecciono", "select", "elijo", "choose"}, "seleccionar una opción"},
    {{"espero", "wait", "aguardo"}, "esperar a que el elemento esté disponible"},
    {{"obtengo", "extraigo", "get", "extract", "leo"}, "obtener/extraer información del elemento"},
    {{"scroll", "desplazo"}, "hacer scroll hacia el elemento"},
    {{"hover", "paso el mouse", "muevo"}, "pasar el mouse sobre el elemento"},
    {{"drag", "arrastro"}, "arrastrar el elemento"},
};

// Without a keyword: prefix, the step text cut to this many code points, ")".
inline constexpr char default_action_prefix[] = "interactuar con el elemento (paso: ";
inline constexpr char default_action_suffix[] = ")";
inline constexpr Py_ssize_t default_action_text_length = 80;

}  // namespace stephook
