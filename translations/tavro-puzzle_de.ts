<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>Application</name>
    <message>
        <source>the desktop session&apos;s display does not answer or does not let the game in; start it from your desktop&apos;s menu, or from a terminal within your desktop session</source>
        <translation>die Anzeige der Desktop-Sitzung antwortet nicht oder lässt das Spiel nicht zu; starten Sie es aus dem Menü Ihrer Arbeitsumgebung oder aus einem Terminal innerhalb Ihrer Desktop-Sitzung</translation>
    </message>
    <message>
        <source>there is no desktop session to open a window in; start it from your desktop&apos;s menu, or from a terminal within your desktop session</source>
        <translation>es gibt keine Desktop-Sitzung, in der sich ein Fenster öffnen ließe; starten Sie es aus dem Menü Ihrer Arbeitsumgebung oder aus einem Terminal innerhalb Ihrer Desktop-Sitzung</translation>
    </message>
    <message>
        <source>cannot start a thread</source>
        <translation>kann keinen Thread starten</translation>
    </message>
    <message>
        <source>Qt: the platform to run on (xcb, wayland)</source>
        <translation>Qt: die Plattform, auf der das Spiel läuft (xcb, wayland)</translation>
    </message>
    <message>
        <source>Qt: the X display to open the windows on</source>
        <translation>Qt: die X-Anzeige, auf der sich die Fenster öffnen</translation>
    </message>
    <message>
        <source>Qt: the widget style</source>
        <translation>Qt: der Stil der Bedienelemente</translation>
    </message>
    <message>
        <source>Qt: the first window&apos;s geometry</source>
        <translation>Qt: Lage und Größe des ersten Fensters</translation>
    </message>
    <message>
        <source>Qt: the first window&apos;s title</source>
        <translation>Qt: der Titel des ersten Fensters</translation>
    </message>
    <message>
        <source>A picture file to load and keep, as Load Picture would</source>
        <translation>Eine Bilddatei, die wie mit „Bild laden“ geladen und behalten wird</translation>
    </message>
    <message>
        <source>%1: %2 (see &apos;%1 --help&apos;)</source>
        <translation>%1: %2 (siehe „%1 --help“)</translation>
    </message>
    <message>
        <source>Usage: %1 [options] [picture]</source>
        <translation>Aufruf: %1 [Optionen] [Bild]</translation>
    </message>
    <message>
        <source>%1: one picture at most (%2)</source>
        <translation>%1: höchstens ein Bild (%2)</translation>
    </message>
    <message>
        <source>picture</source>
        <translation>Bild</translation>
    </message>
</context>
<context>
    <name>frmAbout</name>
    <message>
        <source>About Tavro Puzzle</source>
        <translation>Über Tavro Puzzle</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>More Info</source>
        <translation>Mehr Infos</translation>
    </message>
    <message>
        <source>Tavro Puzzle</source>
        <translation>Tavro Puzzle</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>Written by the Tavro Puzzle developers</source>
        <translation>Geschrieben von den Tavro-Puzzle-Entwicklern</translation>
    </message>
    <message>
        <source>Made by the Tavro Puzzle project, 2026</source>
        <translation>Ein Werk des Tavro-Puzzle-Projekts, 2026</translation>
    </message>
    <message>
        <source>Made for puzzle players</source>
        <translation>Für alle, die gern puzzeln</translation>
    </message>
    <message>
        <source>This application may be freely distributed.</source>
        <translation>Dieses Programm darf frei weitergegeben werden.</translation>
    </message>
    <message>
        <source>You may pass this program on to anyone, as long as none of its labels, pictures or notices is removed or altered.</source>
        <translation>Sie dürfen dieses Programm an jeden weitergeben, solange keine seiner Beschriftungen, Bilder oder Hinweise entfernt oder verändert wird.</translation>
    </message>
    <message>
        <source>Any valid picture file may be loaded into the program, however it is recommended to crop the image square using any graphic imaging software before loading it into this program.</source>
        <translation>Jede gültige Bilddatei lässt sich in das Programm laden; es empfiehlt sich jedoch, das Bild vorher mit einem beliebigen Bildbearbeitungsprogramm quadratisch zuzuschneiden.</translation>
    </message>
    <message>
        <source>Enjoy !!!</source>
        <translation>Viel Spaß !!!</translation>
    </message>
</context>
<context>
    <name>frmPicturePuzzle</name>
    <message>
        <source>&amp;Restart Game</source>
        <translation>Spiel &amp;neu starten</translation>
    </message>
    <message>
        <source>&amp;Start New Game</source>
        <translation>Neues &amp;Spiel</translation>
    </message>
    <message>
        <source>Row %1, column %2</source>
        <translation>Zeile %1, Spalte %2</translation>
    </message>
    <message>
        <source>Empty place</source>
        <translation>Leeres Feld</translation>
    </message>
    <message>
        <source>Picture piece, %1</source>
        <translation>Bildteil, %1</translation>
    </message>
    <message>
        <source>Blank</source>
        <translation>Leer</translation>
    </message>
    <message>
        <source>Game stopped</source>
        <translation>Spiel abgebrochen</translation>
    </message>
    <message>
        <source>Game started, gap at %1</source>
        <translation>Spiel begonnen, Lücke: %1</translation>
    </message>
    <message>
        <source>You Have Won the Game!!!</source>
        <translation>Sie haben das Spiel gewonnen!!!</translation>
    </message>
    <message>
        <source>Congratulations!!!</source>
        <translation>Herzlichen Glückwunsch!!!</translation>
    </message>
    <message>
        <source>Tavro Puzzle</source>
        <translation>Tavro Puzzle</translation>
    </message>
    <message>
        <source>Tile %1</source>
        <translation>Stein %1</translation>
    </message>
    <message>
        <source>Game controls</source>
        <translation>Spielsteuerung</translation>
    </message>
    <message>
        <source>&amp;Stop Game</source>
        <translation>Spiel &amp;abbrechen</translation>
    </message>
    <message>
        <source>&amp;Load Picture</source>
        <translation>Bild &amp;laden</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Display Loaded Picture During Play</source>
        <translation>Bild während des Spiels &amp;zeigen</translation>
    </message>
    <message>
        <source>Use &amp;Picture in Puzzle</source>
        <translation>Bild &amp;verwenden</translation>
    </message>
    <message>
        <source>Total Moves </source>
        <translation>Züge insgesamt </translation>
    </message>
    <message>
        <source>Duration </source>
        <translation>Dauer </translation>
    </message>
    <message>
        <source>Load Picture</source>
        <translation>Bild laden</translation>
    </message>
    <message>
        <source>Bitmap</source>
        <translation>BMP-Bild</translation>
    </message>
    <message>
        <source>JPEG</source>
        <translation>JPEG-Bild</translation>
    </message>
    <message>
        <source>GIF</source>
        <translation>GIF-Bild</translation>
    </message>
    <message>
        <source>All Picture Types</source>
        <translation>Alle Bildformate</translation>
    </message>
    <message>
        <source>Game</source>
        <translation>Spiel</translation>
    </message>
    <message>
        <source>New Game</source>
        <translation>Neues Spiel</translation>
    </message>
    <message>
        <source>Stop Game</source>
        <translation>Spiel abbrechen</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Picture</source>
        <translation>Bild</translation>
    </message>
    <message>
        <source>Select Picture</source>
        <translation>Bild auswählen</translation>
    </message>
    <message>
        <source>Display Picture During Play</source>
        <translation>Bild während des Spiels anzeigen</translation>
    </message>
    <message>
        <source>Use Picture in Puzzle</source>
        <translation>Bild im Puzzle verwenden</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>A 4 x 4 sliding picture puzzle: put fifteen tiles back in order, with numbers or the pieces of your own picture.</source>
        <translation>Ein Schiebepuzzle mit 4 x 4 Feldern: Bringen Sie fünfzehn Steine wieder in ihre Reihenfolge, mit Zahlen oder den Teilen Ihres eigenen Bildes.</translation>
    </message>
</context>
</TS>
