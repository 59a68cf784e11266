<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es">
<context>
    <name>Application</name>
    <message>
        <source>the desktop session&apos;s display does not answer or does not let the game in; start it from your desktop&apos;s menu, or from a terminal within your desktop session</source>
        <translation>la pantalla de la sesión de escritorio no responde o no deja entrar al juego; inícielo desde el menú de su escritorio o desde una terminal de su sesión de escritorio</translation>
    </message>
    <message>
        <source>there is no desktop session to open a window in; start it from your desktop&apos;s menu, or from a terminal within your desktop session</source>
        <translation>no hay ninguna sesión de escritorio en la que abrir una ventana; inícielo desde el menú de su escritorio o desde una terminal de su sesión de escritorio</translation>
    </message>
    <message>
        <source>cannot start a thread</source>
        <translation>no se puede iniciar un hilo</translation>
    </message>
    <message>
        <source>Qt: the platform to run on (xcb, wayland)</source>
        <translation>Qt: la plataforma en la que ejecutarse (xcb, wayland)</translation>
    </message>
    <message>
        <source>Qt: the X display to open the windows on</source>
        <translation>Qt: la pantalla X en la que abrir las ventanas</translation>
    </message>
    <message>
        <source>Qt: the widget style</source>
        <translation>Qt: el estilo de los controles</translation>
    </message>
    <message>
        <source>Qt: the first window&apos;s geometry</source>
        <translation>Qt: la geometría de la primera ventana</translation>
    </message>
    <message>
        <source>Qt: the first window&apos;s title</source>
        <translation>Qt: el título de la primera ventana</translation>
    </message>
    <message>
        <source>A picture file to load and keep, as Load Picture would</source>
        <translation>Un archivo de imagen que cargar y conservar, como hace «Cargar imagen»</translation>
    </message>
    <message>
        <source>%1: %2 (see &apos;%1 --help&apos;)</source>
        <translation>%1: %2 (consulte «%1 --help»)</translation>
    </message>
    <message>
        <source>Usage: %1 [options] [picture]</source>
        <translation>Uso: %1 [opciones] [imagen]</translation>
    </message>
    <message>
        <source>%1: one picture at most (%2)</source>
        <translation>%1: una imagen como máximo (%2)</translation>
    </message>
    <message>
        <source>picture</source>
        <translation>imagen</translation>
    </message>
</context>
<context>
    <name>frmAbout</name>
    <message>
        <source>About Tavro Puzzle</source>
        <translation>Acerca de Tavro Puzzle</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>More Info</source>
        <translation>Más info</translation>
    </message>
    <message>
        <source>Tavro Puzzle</source>
        <translation>Tavro Puzzle</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Versión %1</translation>
    </message>
    <message>
        <source>Written by the Tavro Puzzle developers</source>
        <translation>Escrito por los desarrolladores de Tavro Puzzle</translation>
    </message>
    <message>
        <source>Made by the Tavro Puzzle project, 2026</source>
        <translation>Hecho por el proyecto Tavro Puzzle, 2026</translation>
    </message>
    <message>
        <source>Made for puzzle players</source>
        <translation>Para amantes de los puzles</translation>
    </message>
    <message>
        <source>This application may be freely distributed.</source>
        <translation>Esta aplicación se puede distribuir libremente.</translation>
    </message>
    <message>
        <source>You may pass this program on to anyone, as long as none of its labels, pictures or notices is removed or altered.</source>
        <translation>Puede dar este programa a quien quiera, siempre que no se quite ni se modifique ninguna de sus etiquetas, imágenes o avisos.</translation>
    </message>
    <message>
        <source>Any valid picture file may be loaded into the program, however it is recommended to crop the image square using any graphic imaging software before loading it into this program.</source>
        <translation>Se puede cargar en el programa cualquier archivo de imagen válido; no obstante, se recomienda recortar la imagen en forma cuadrada con un programa de edición de imágenes antes de cargarla.</translation>
    </message>
    <message>
        <source>Enjoy !!!</source>
        <translation>¡¡¡A disfrutar!!!</translation>
    </message>
</context>
<context>
    <name>frmPicturePuzzle</name>
    <message>
        <source>&amp;Restart Game</source>
        <translation>&amp;Reiniciar partida</translation>
    </message>
    <message>
        <source>&amp;Start New Game</source>
        <translation>&amp;Nueva partida</translation>
    </message>
    <message>
        <source>Row %1, column %2</source>
        <translation>Fila %1, columna %2</translation>
    </message>
    <message>
        <source>Empty place</source>
        <translation>Casilla vacía</translation>
    </message>
    <message>
        <source>Picture piece, %1</source>
        <translation>Trozo de la imagen, %1</translation>
    </message>
    <message>
        <source>Blank</source>
        <translation>Vacía</translation>
    </message>
    <message>
        <source>Game stopped</source>
        <translation>Partida detenida</translation>
    </message>
    <message>
        <source>Game started, gap at %1</source>
        <translation>Partida iniciada, hueco: %1</translation>
    </message>
    <message>
        <source>You Have Won the Game!!!</source>
        <translation>¡¡¡Ha ganado la partida!!!</translation>
    </message>
    <message>
        <source>Congratulations!!!</source>
        <translation>¡¡¡Enhorabuena!!!</translation>
    </message>
    <message>
        <source>Tavro Puzzle</source>
        <translation>Tavro Puzzle</translation>
    </message>
    <message>
        <source>Tile %1</source>
        <translation>Ficha %1</translation>
    </message>
    <message>
        <source>Game controls</source>
        <translation>Controles de la partida</translation>
    </message>
    <message>
        <source>&amp;Stop Game</source>
        <translation>&amp;Detener partida</translation>
    </message>
    <message>
        <source>&amp;Load Picture</source>
        <translation>&amp;Cargar imagen</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Salir</translation>
    </message>
    <message>
        <source>&amp;Display Loaded Picture During Play</source>
        <translation>&amp;Mostrar la imagen durante la partida</translation>
    </message>
    <message>
        <source>Use &amp;Picture in Puzzle</source>
        <translation>&amp;Usar la imagen</translation>
    </message>
    <message>
        <source>Total Moves </source>
        <translation>Movimientos </translation>
    </message>
    <message>
        <source>Duration </source>
        <translation>Duración </translation>
    </message>
    <message>
        <source>Load Picture</source>
        <translation>Cargar imagen</translation>
    </message>
    <message>
        <source>Bitmap</source>
        <translation>Imagen BMP</translation>
    </message>
    <message>
        <source>JPEG</source>
        <translation>Imagen JPEG</translation>
    </message>
    <message>
        <source>GIF</source>
        <translation>Imagen GIF</translation>
    </message>
    <message>
        <source>All Picture Types</source>
        <translation>Todos los tipos de imagen</translation>
    </message>
    <message>
        <source>Game</source>
        <translation>Partida</translation>
    </message>
    <message>
        <source>New Game</source>
        <translation>Nueva partida</translation>
    </message>
    <message>
        <source>Stop Game</source>
        <translation>Detener partida</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Salir</translation>
    </message>
    <message>
        <source>Picture</source>
        <translation>Imagen</translation>
    </message>
    <message>
        <source>Select Picture</source>
        <translation>Seleccionar imagen</translation>
    </message>
    <message>
        <source>Display Picture During Play</source>
        <translation>Mostrar la imagen durante la partida</translation>
    </message>
    <message>
        <source>Use Picture in Puzzle</source>
        <translation>Usar la imagen en el puzle</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Ayuda</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Acerca de</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>A 4 x 4 sliding picture puzzle: put fifteen tiles back in order, with numbers or the pieces of your own picture.</source>
        <translation>Un puzle deslizante de 4 x 4 casillas: vuelva a poner en orden quince fichas, con números o con los trozos de su propia imagen.</translation>
    </message>
</context>
</TS>
