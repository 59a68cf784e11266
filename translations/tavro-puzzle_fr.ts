<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>Application</name>
    <message>
        <source>the desktop session&apos;s display does not answer or does not let the game in; start it from your desktop&apos;s menu, or from a terminal within your desktop session</source>
        <translation>l&apos;affichage de la session de bureau ne répond pas ou refuse le jeu ; lancez-le depuis le menu de votre bureau, ou depuis un terminal de votre session de bureau</translation>
    </message>
    <message>
        <source>there is no desktop session to open a window in; start it from your desktop&apos;s menu, or from a terminal within your desktop session</source>
        <translation>aucune session de bureau n&apos;est là pour y ouvrir une fenêtre ; lancez-le depuis le menu de votre bureau, ou depuis un terminal de votre session de bureau</translation>
    </message>
    <message>
        <source>cannot start a thread</source>
        <translation>impossible de démarrer un fil d&apos;exécution</translation>
    </message>
    <message>
        <source>Qt: the platform to run on (xcb, wayland)</source>
        <translation>Qt : la plateforme sur laquelle s&apos;exécuter (xcb, wayland)</translation>
    </message>
    <message>
        <source>Qt: the X display to open the windows on</source>
        <translation>Qt : l&apos;affichage X sur lequel ouvrir les fenêtres</translation>
    </message>
    <message>
        <source>Qt: the widget style</source>
        <translation>Qt : le style des éléments graphiques</translation>
    </message>
    <message>
        <source>Qt: the first window&apos;s geometry</source>
        <translation>Qt : la géométrie de la première fenêtre</translation>
    </message>
    <message>
        <source>Qt: the first window&apos;s title</source>
        <translation>Qt : le titre de la première fenêtre</translation>
    </message>
    <message>
        <source>A picture file to load and keep, as Load Picture would</source>
        <translation>Un fichier image à charger et à conserver, comme le fait « Charger une image »</translation>
    </message>
    <message>
        <source>%1: %2 (see &apos;%1 --help&apos;)</source>
        <translation>%1 : %2 (voir « %1 --help »)</translation>
    </message>
    <message>
        <source>Usage: %1 [options] [picture]</source>
        <translation>Utilisation : %1 [options] [image]</translation>
    </message>
    <message>
        <source>%1: one picture at most (%2)</source>
        <translation>%1 : une image au plus (%2)</translation>
    </message>
    <message>
        <source>picture</source>
        <translation>image</translation>
    </message>
</context>
<context>
    <name>frmAbout</name>
    <message>
        <source>About Tavro Puzzle</source>
        <translation>À propos de Tavro Puzzle</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>More Info</source>
        <translation>Plus d&apos;infos</translation>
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
        <translation>Écrit par les développeurs de Tavro Puzzle</translation>
    </message>
    <message>
        <source>Made by the Tavro Puzzle project, 2026</source>
        <translation>Réalisé par le projet Tavro Puzzle, 2026</translation>
    </message>
    <message>
        <source>Made for puzzle players</source>
        <translation>Pour les amateurs de puzzles</translation>
    </message>
    <message>
        <source>This application may be freely distributed.</source>
        <translation>Ce programme peut être librement distribué.</translation>
    </message>
    <message>
        <source>You may pass this program on to anyone, as long as none of its labels, pictures or notices is removed or altered.</source>
        <translation>Vous pouvez transmettre ce programme à qui vous voulez, à condition qu&apos;aucune de ses étiquettes, images ou mentions ne soit supprimée ou modifiée.</translation>
    </message>
    <message>
        <source>Any valid picture file may be loaded into the program, however it is recommended to crop the image square using any graphic imaging software before loading it into this program.</source>
        <translation>Tout fichier image valide peut être chargé dans le programme ; il est toutefois conseillé de recadrer l&apos;image en carré avec un logiciel de retouche d&apos;images avant de la charger.</translation>
    </message>
    <message>
        <source>Enjoy !!!</source>
        <translation>Amusez-vous bien !!!</translation>
    </message>
</context>
<context>
    <name>frmPicturePuzzle</name>
    <message>
        <source>&amp;Restart Game</source>
        <translation>&amp;Recommencer</translation>
    </message>
    <message>
        <source>&amp;Start New Game</source>
        <translation>&amp;Nouvelle partie</translation>
    </message>
    <message>
        <source>Row %1, column %2</source>
        <translation>Ligne %1, colonne %2</translation>
    </message>
    <message>
        <source>Empty place</source>
        <translation>Case vide</translation>
    </message>
    <message>
        <source>Picture piece, %1</source>
        <translation>Morceau de l&apos;image, %1</translation>
    </message>
    <message>
        <source>Blank</source>
        <translation>Vide</translation>
    </message>
    <message>
        <source>Game stopped</source>
        <translation>Partie arrêtée</translation>
    </message>
    <message>
        <source>Game started, gap at %1</source>
        <translation>Partie commencée, case vide : %1</translation>
    </message>
    <message>
        <source>You Have Won the Game!!!</source>
        <translation>Vous avez gagné la partie !!!</translation>
    </message>
    <message>
        <source>Congratulations!!!</source>
        <translation>Félicitations !!!</translation>
    </message>
    <message>
        <source>Tavro Puzzle</source>
        <translation>Tavro Puzzle</translation>
    </message>
    <message>
        <source>Tile %1</source>
        <translation>Pièce %1</translation>
    </message>
    <message>
        <source>Game controls</source>
        <translation>Commandes de la partie</translation>
    </message>
    <message>
        <source>&amp;Stop Game</source>
        <translation>&amp;Arrêter la partie</translation>
    </message>
    <message>
        <source>&amp;Load Picture</source>
        <translation>&amp;Charger une image</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Quitter</translation>
    </message>
    <message>
        <source>&amp;Display Loaded Picture During Play</source>
        <translation>A&amp;fficher l&apos;image pendant la partie</translation>
    </message>
    <message>
        <source>Use &amp;Picture in Puzzle</source>
        <translation>&amp;Utiliser l&apos;image</translation>
    </message>
    <message>
        <source>Total Moves </source>
        <translation>Nombre de coups </translation>
    </message>
    <message>
        <source>Duration </source>
        <translation>Durée </translation>
    </message>
    <message>
        <source>Load Picture</source>
        <translation>Charger une image</translation>
    </message>
    <message>
        <source>Bitmap</source>
        <translation>Image BMP</translation>
    </message>
    <message>
        <source>JPEG</source>
        <translation>Image JPEG</translation>
    </message>
    <message>
        <source>GIF</source>
        <translation>Image GIF</translation>
    </message>
    <message>
        <source>All Picture Types</source>
        <translation>Tous les types d&apos;images</translation>
    </message>
    <message>
        <source>Game</source>
        <translation>Partie</translation>
    </message>
    <message>
        <source>New Game</source>
        <translation>Nouvelle partie</translation>
    </message>
    <message>
        <source>Stop Game</source>
        <translation>Arrêter la partie</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Picture</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>Select Picture</source>
        <translation>Choisir une image</translation>
    </message>
    <message>
        <source>Display Picture During Play</source>
        <translation>Afficher l&apos;image pendant la partie</translation>
    </message>
    <message>
        <source>Use Picture in Puzzle</source>
        <translation>Utiliser l&apos;image dans le puzzle</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>A 4 x 4 sliding picture puzzle: put fifteen tiles back in order, with numbers or the pieces of your own picture.</source>
        <translation>Un taquin de 4 x 4 cases : remettez quinze pièces dans l&apos;ordre, avec des nombres ou les morceaux de votre propre image.</translation>
    </message>
</context>
</TS>
