// Documentation texts of the module and its functions: signature line,
// empty line, text. No "--" marker follows the signature, so the
// interpreter shows each text whole.
#pragma once

namespace stephook::doc {

// Goes into module_def as the module's documentation. The accented letters must reach the
// interpreter as UTF-8, so this source has to keep that encoding.
inline constexpr char module[] =
    "\n"
    "Plugin de Behave para Orsa Framework\n"
    "Se registra automáticamente sin necesidad de modificar environment.py\n";

// This text and those below are paired with their functions by hand in module_functions; a new
// function needs an entry there as well as a text here.
inline constexpr char get_plugin_manager[] =
    "_get_plugin_manager()\n\nObtiene o crea la instancia del gestor de plugins.";
inline constexpr char before_all[] =
    "before_all(context)\n\nHook ejecutado antes de todas las features";
inline constexpr char after_all[] =
    "after_all(context)\n\nHook ejecutado despues de todas las features";
inline constexpr char before_feature[] =
    "before_feature(context, feature)\n\nHook ejecutado antes de cada feature";
inline constexpr char after_feature[] =
    "after_feature(context, feature)\n\nHook ejecutado después de cada feature";
inline constexpr char before_scenario[] =
    "before_scenario(context, scenario)\n\nHook ejecutado antes de cada escenario";
inline constexpr char after_scenario[] =
    "after_scenario(context, scenario)\n\nHook ejecutado despues de cada escenario";
inline constexpr char before_step[] =
    "before_step(context, step)\n\nHook ejecutado antes de cada step";
// The signature is display text only. Arguments are bound by the Param list in
// infer_action_from_step, so a renamed parameter must be changed in both places.
inline constexpr char infer_action_from_step[] =
    "_infer_action_from_step(str step_text: str) -> str\n\n"
    "Infiere la acción que se quiere realizar basándose en el texto del step.";
inline constexpr char after_step[] =
    "after_step(context, step)\n\nHook ejecutado después de cada step";

}  // namespace stephook::doc
