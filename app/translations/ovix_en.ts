<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="fr_FR">
<context>
    <name>TApplyCancelDialog</name>
    <message>
        <source>Appliquer</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TFrmAddNoiseBackGround</name>
    <message>
        <source>Bruit CCD</source>
        <translation>CCD noise</translation>
    </message>
    <message>
        <source>Moyenne :</source>
        <translation>Mean:</translation>
    </message>
    <message>
        <source>Déviation :</source>
        <translation>Deviation:</translation>
    </message>
    <message>
        <source>Couleur</source>
        <translation>Colour</translation>
    </message>
</context>
<context>
    <name>TFrmMain</name>
    <message>
        <source>Choissisez...</source>
        <translation>Choose...</translation>
    </message>
    <message>
        <source>Dimension : %1x%2 pixels</source>
        <translation>Dimensions: %1x%2 pixels</translation>
    </message>
    <message>
        <source>Le fichier %1 n&apos;existe pas.</source>
        <translation>The file %1 does not exist.</translation>
    </message>
    <message>
        <source>Ovix d&apos;étoiles</source>
        <translation>Star cluster</translation>
    </message>
    <message>
        <source>Nom désiré</source>
        <translation>Preset name</translation>
    </message>
    <message>
        <source>Arrêter l&apos;animation</source>
        <translation>Stop the animation</translation>
    </message>
    <message>
        <source>Animation 3D</source>
        <translation>3D animation</translation>
    </message>
    <message>
        <source>Image v%1</source>
        <translation>Picture v%1</translation>
    </message>
    <message>
        <source>Image enregistrée : %1</source>
        <translation>Picture saved: %1</translation>
    </message>
    <message>
        <source>Fermer ce panneau</source>
        <translation>Close this panel</translation>
    </message>
    <message>
        <source>Générateur d&apos;ovix globulaires (version 2.1)</source>
        <translation>Globular cluster generator (version 2.1)</translation>
    </message>
    <message>
        <source>Propriétés</source>
        <translation>Properties</translation>
    </message>
    <message>
        <source>Type d&apos;étoiles composant l&apos;ovix...</source>
        <translation>Star type...</translation>
    </message>
    <message>
        <source>Définir le type d&apos;étoiles composant l&apos;ovix</source>
        <translation>Choose the kind of stars the cluster is made of</translation>
    </message>
    <message>
        <source>Propriétés de l&apos;ovix d&apos;étoiles...</source>
        <translation>Cluster properties...</translation>
    </message>
    <message>
        <source>Propriétés de l&apos;ovix d&apos;étoiles</source>
        <translation>Star cluster properties</translation>
    </message>
    <message>
        <source>Étoiles en avant plan...</source>
        <translation>Foreground stars...</translation>
    </message>
    <message>
        <source>Ajouter des étoiles en avant plan pour une image finale</source>
        <translation>Add foreground stars for a final picture</translation>
    </message>
    <message>
        <source>Animation  3D</source>
        <translation>3D animation</translation>
    </message>
    <message>
        <source>Animer l&apos;ovix d&apos;étoiles en 3D</source>
        <translation>Spin the star cluster in 3D</translation>
    </message>
    <message>
        <source>Nouvelle ovix d&apos;étoiles</source>
        <translation>New star cluster</translation>
    </message>
    <message>
        <source>Pleine écran</source>
        <translation>Full screen</translation>
    </message>
    <message>
        <source>Dimension :</source>
        <translation>Dimensions:</translation>
    </message>
    <message>
        <source>Sauvegarder (Touche p)</source>
        <translation>Save (key p)</translation>
    </message>
    <message>
        <source>L&apos;image sera sauvegarder dans le répertoire /imagesSauvagarder</source>
        <translation>The picture is saved in the folder /imagesSauvagarder</translation>
    </message>
    <message>
        <source>Quitter</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Quitter l&apos;apllication</source>
        <translation>Quit the application</translation>
    </message>
    <message>
        <source>Model :</source>
        <translation>Model:</translation>
    </message>
    <message>
        <source>Plummer</source>
        <translation>Plummer</translation>
    </message>
    <message>
        <source>La formule de Plummer est celle utilisé pour étudier les ovix globulaires</source>
        <translation>The Plummer formula is the one used to study globular clusters</translation>
    </message>
    <message>
        <source>Générique (ovix plus compacte)</source>
        <translation>Generic (more compact cluster)</translation>
    </message>
    <message>
        <source>La formule générique à été proposé par l&apos;IA (intelligence artificielle)</source>
        <translation>The generic formula was proposed by an AI (artificial intelligence)</translation>
    </message>
    <message>
        <source>Exemples d&apos;ovix prédéfini :</source>
        <translation>Preset clusters:</translation>
    </message>
    <message>
        <source>Sélection...</source>
        <translation>Choose...</translation>
    </message>
    <message>
        <source>Style M13</source>
        <translation>M13 style</translation>
    </message>
    <message>
        <source>Style Omega Century</source>
        <translation>Omega Century style</translation>
    </message>
    <message>
        <source>Style M3</source>
        <translation>M3 style</translation>
    </message>
    <message>
        <source>Style M37</source>
        <translation>M37 style</translation>
    </message>
    <message>
        <source>Ovix ouvert</source>
        <translation>Open cluster</translation>
    </message>
    <message>
        <source>Etalé</source>
        <translation>Spread out</translation>
    </message>
    <message>
        <source>Recharger le fichier d&apos;exemple (fichier .ini)</source>
        <translation>Read the presets file (.ini file) again</translation>
    </message>
    <message>
        <source>Sauvegarder</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Sauvegarder les 4 propriétés avec un nom. Sera sauvegarder comme ovix prédéfini</source>
        <translation>Save the 4 properties under a name, as a preset cluster</translation>
    </message>
    <message>
        <source>Nbr. étoiles :</source>
        <translation>Star count:</translation>
    </message>
    <message>
        <source>Diamètre :</source>
        <translation>Diameter:</translation>
    </message>
    <message>
        <source>Zoom :</source>
        <translation>Zoom:</translation>
    </message>
    <message>
        <source>Étalement :</source>
        <translation>Spread:</translation>
    </message>
    <message>
        <source>Valeur par défaut pour les ovix selon le model d&apos;ovix en cours</source>
        <translation>The default value for clusters of the current model</translation>
    </message>
    <message>
        <source>Graine :</source>
        <translation>Seed:</translation>
    </message>
    <message>
        <source>Graine du hasard de l&apos;ovix affichée, enregistrée avec chaque image sauvegardée</source>
        <translation>The random seed of the cluster shown, recorded with every saved picture</translation>
    </message>
    <message>
        <source>Options fond du ciel et étoiles en avant plan</source>
        <translation>Sky background and foreground stars</translation>
    </message>
    <message>
        <source>Redessine l&apos;ovix pour recommencer</source>
        <translation>Redraws the cluster to start again</translation>
    </message>
    <message>
        <source>Redessiner l&apos;ovix</source>
        <translation>Redraw cluster</translation>
    </message>
    <message>
        <source>Historique des changements  :</source>
        <translation>History of changes:</translation>
    </message>
    <message>
        <source>Sélectionner une version précédante. Note : Si vous quitter ce panneau ou redimensionner l&apos;application, l&apos;historique sera vidé.</source>
        <translation>Select an earlier version. Note: leaving this panel or resizing the window empties the history.</translation>
    </message>
    <message>
        <source>Vidé l&apos;historique pour libérer la mémoire</source>
        <translation>Empty the history to free memory</translation>
    </message>
    <message>
        <source>Fond du ciel :</source>
        <translation>Sky background:</translation>
    </message>
    <message>
        <source>Ajouter du bruit CCD...</source>
        <translation>Add CCD noise...</translation>
    </message>
    <message>
        <source>Ajouter du bruit thermique comme un vrai CCD </source>
        <translation>Add thermal noise as a real CCD shows it</translation>
    </message>
    <message>
        <source>Étoiles (pixels) :</source>
        <translation>Stars (pixels):</translation>
    </message>
    <message>
        <source>Ajouter</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Ajouter des étoiles sous forme de pixels</source>
        <translation>Add stars drawn as pixels</translation>
    </message>
    <message>
        <source>Sélection d&apos;étoiles (bitmap) :</source>
        <translation>Star set (bitmaps):</translation>
    </message>
    <message>
        <source>Sélectionner des type d&apos;étoiles en avant plan</source>
        <translation>Select a kind of foreground stars</translation>
    </message>
    <message>
        <source>Nombre d&apos;étoiles :</source>
        <translation>Number of stars:</translation>
    </message>
    <message>
        <source>Ajouter des étoiles en avant plan</source>
        <translation>Add foreground stars</translation>
    </message>
    <message>
        <source>Appliquer un teinte :</source>
        <translation>Apply a tint:</translation>
    </message>
    <message>
        <source>Appliquer...</source>
        <translation>Apply...</translation>
    </message>
    <message>
        <source>Appliquer un teinte à l&apos;ovix (Anneau de couleur autour du centre)</source>
        <translation>Tint the cluster (a colour ring round the centre)</translation>
    </message>
    <message>
        <source>Note : Ces options sont disponibles quand il n&apos;y a pas d&apos;animation. Utilisez cette section pour produire une image finale. Utiliser le bouton &quot;Redessiner l&apos;ovix&quot; pour recommencer ou &quot;Sauvegarder&quot;  pour enregistrer l&apos;image actuelle. ATTENTION : Ajuster la taille de la fenètre en premier, si vous comptez sauvegarder l&apos;image.</source>
        <translation>Note: these options are available when there is no animation. Use this section to produce a final picture. Use the button &quot;Redraw cluster&quot; to start again or &quot;Save&quot; to save the current picture. WARNING: set the size of the window first if you mean to save the picture.</translation>
    </message>
    <message>
        <source>Chossir entre étoiles sous forme de pixels ou de bitmaps</source>
        <translation>Choose between stars drawn as pixels or as bitmaps</translation>
    </message>
    <message>
        <source>Pixels :</source>
        <translation>Pixels:</translation>
    </message>
    <message>
        <source>Teinte de gris</source>
        <translation>Greyscale</translation>
    </message>
    <message>
        <source>Teine bleue</source>
        <translation>Bluish</translation>
    </message>
    <message>
        <source>Teine rouge</source>
        <translation>Reddish</translation>
    </message>
    <message>
        <source>Bleu-gris</source>
        <translation>Blue-grey</translation>
    </message>
    <message>
        <source>En couleur!</source>
        <translation>In colour!</translation>
    </message>
    <message>
        <source>Jaune-Orange</source>
        <translation>Yellow-orange</translation>
    </message>
    <message>
        <source>Bitmap</source>
        <translation>Bitmap</translation>
    </message>
    <message>
        <source>Type étoile : </source>
        <translation>Star type:</translation>
    </message>
    <message>
        <source>Brillance : </source>
        <translation>Brightness:</translation>
    </message>
    <message>
        <source>Photographique</source>
        <translation>Photographic</translation>
    </message>
    <message>
        <source>Une longue pose au télescope : population d&apos;étoiles, turbulence, ciel et bruit</source>
        <translation>A long exposure through a telescope: star population, seeing, sky and noise</translation>
    </message>
    <message>
        <source>Exposition :</source>
        <translation>Exposure:</translation>
    </message>
    <message>
        <source>Multiplie la lumière des étoiles et du ciel</source>
        <translation>Multiplies the light of the stars and of the sky</translation>
    </message>
    <message>
        <source>Turbulence :</source>
        <translation>Seeing:</translation>
    </message>
    <message>
        <source>Largeur à mi-hauteur de l&apos;image d&apos;une étoile, en pixels</source>
        <translation>The full width at half maximum of a star&apos;s image, in pixels</translation>
    </message>
</context>
<context>
    <name>TFrmTeinteOvix</name>
    <message>
        <source>Teindre légèrement l&apos;ovix</source>
        <translation>Tint the cluster lightly</translation>
    </message>
    <message>
        <source>Rayon interne :</source>
        <translation>Inner radius:</translation>
    </message>
    <message>
        <source>Rayon central :</source>
        <translation>Central radius:</translation>
    </message>
    <message>
        <source>Rayon ext. max :</source>
        <translation>Outer radius:</translation>
    </message>
    <message>
        <source>Choisir le couleur :</source>
        <translation>Choose the colour:</translation>
    </message>
    <message>
        <source>Intensité :</source>
        <translation>Intensity:</translation>
    </message>
    <message>
        <source>Le but ici est de colorer l&apos;ovix légèrement. Le centre reste inchangé et le contour avec une teinte faible.</source>
        <translation>The aim here is to colour the cluster lightly: the centre stays as it is and the edge takes a faint tint.</translation>
    </message>
</context>
<context>
    <name>errors</name>
    <message>
        <source>Impossible de copier « %1 » vers « %2 » : %3</source>
        <translation>Cannot copy &quot;%1&quot; to &quot;%2&quot;: %3</translation>
    </message>
    <message>
        <source>Impossible de lire le fichier « %1 »</source>
        <translation>Cannot read the file &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Impossible d&apos;écrire dans le fichier « %1 »</source>
        <translation>Cannot write to the file &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Le nom « %1 » ne peut pas être utilisé : un nom d&apos;ovix prédéfini ne peut contenir ni saut de ligne ni « ] ».</source>
        <translation>The name &quot;%1&quot; cannot be used: a preset name can hold neither a line break nor &quot;]&quot;.</translation>
    </message>
    <message>
        <source>Erreur inconnue</source>
        <translation>Unknown error</translation>
    </message>
</context>
<context>
    <name>ovix</name>
    <message>
        <source>Le jeu d&apos;étoiles « %1 » est introuvable. Dossiers cherchés : %2. L&apos;ovix est dessinée en pixels%3.</source>
        <translation>The star set &quot;%1&quot; cannot be found. Folders searched: %2. The cluster is drawn in pixels%3.</translation>
    </message>
    <message>
        <source> ; jeu d&apos;étoiles en bitmap : « %1 »</source>
        <translation>; bitmap star set: &quot;%1&quot;</translation>
    </message>
</context>
<context>
    <name>pictures</name>
    <message>
        <source>Impossible d&apos;écrire le fichier « %1 » : %2</source>
        <translation>Cannot write the file &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>permission refusée</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <source>le dossier ou l&apos;un de ses parents n&apos;existe pas</source>
        <translation>the folder or one of its parents does not exist</translation>
    </message>
    <message>
        <source>un fichier occupe la place d&apos;un dossier</source>
        <translation>a file stands where a folder should be</translation>
    </message>
    <message>
        <source>système de fichiers en lecture seule</source>
        <translation>read-only file system</translation>
    </message>
    <message>
        <source>plus de place sur le disque</source>
        <translation>no space left on the disk</translation>
    </message>
    <message>
        <source>fichier trop grand</source>
        <translation>file too large</translation>
    </message>
    <message>
        <source>Impossible de créer le dossier « %1 » : %2</source>
        <translation>Cannot create the folder &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>Impossible d&apos;écrire dans le dossier « %1 » : %2</source>
        <translation>Cannot write into the folder &quot;%1&quot;: %2</translation>
    </message>
</context>
</TS>
