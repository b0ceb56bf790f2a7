# language: es
Característica: Acceso a la tienda demo
  Como cliente quiero entrar con mi usuario para ver mi panel.

  Escenario: Entro con mis credenciales
    Dado que abro la página "login"
    Cuando escribo "ana" en el campo "login.username"
    Y escribo "secreto" en el campo "login.password"
    Y hago click en "login.login_button"
    Entonces veo el texto "Bienvenida, ana" en "dashboard.welcome"
    Y el panel muestra el saludo y el enlace de salida

  Escenario: Cambio el idioma del panel
    Dado que abro la página "login"
    Cuando escribo "luis" en el campo "username"
    Y escribo "clave123" en el campo "password"
    Y hago click en "login_button"
    Y selecciono "en" en "dashboard.language"
    Entonces veo el texto "Idioma: en" en "dashboard.language_status"

  @no_browser
  Escenario: La configuración de la demo está cargada
    Entonces la variable "DEMO_USER" tiene un valor
