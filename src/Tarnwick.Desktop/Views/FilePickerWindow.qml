import QtQuick
import QtQuick.Dialogs
import Tarnwick.Desktop

// Qt's own file picker in a window of its own. The picker draws inside the window it is shown
// over, and a dialog's window is too small for it; this one is of a usable size within the
// screen's available area, modal over the window that opens it, in the application's colours,
// and it closes with the picker.
TarnwickWindow {
    id: host

    property alias pickerName: picker.objectName
    property alias pickerTitle: picker.title
    property alias fileMode: picker.fileMode
    property alias nameFilters: picker.nameFilters
    // The file to start from: its folder, with it selected.
    property alias selectedFile: picker.selectedFile

    // The files the user chose; a cancelled picker sends nothing.
    signal picked(var files)

    title: picker.title
    // The picker's list lays a pale tint of the highlight under its current row and writes the
    // row in the highlighted text colour: the text's own colour reads on that tint, and a deeper
    // blue in dark keeps a selection in its location line readable too.
    palette.highlight: Theme.dark ? "#0f6cbd" : Theme.accent
    palette.highlightedText: Theme.foreground
    width: Math.min(800, Screen.desktopAvailableWidth - 48)
    height: Math.min(560, Screen.desktopAvailableHeight - 80)
    minimumWidth: Math.min(480, width)
    minimumHeight: Math.min(360, height)

    function pick(owner) {
        host.transientParent = owner;
        host.show();
        picker.open();
        Launcher.fillWithPopups(host, Theme.inputBackground);
    }

    Component.onCompleted: Launcher.prepareDialog(host)
    onWidthChanged: Launcher.fillWithPopups(host, Theme.inputBackground)
    onHeightChanged: Launcher.fillWithPopups(host, Theme.inputBackground)
    // Closed by its frame: the picker goes with it.
    onVisibleChanged: {
        if (!visible && picker.visible)
            picker.reject();
    }

    FileDialog {
        id: picker
        parentWindow: host
        onAccepted: {
            const files = picker.selectedFiles;
            host.close();
            host.picked(files);
        }
        onRejected: host.close()
    }
}
