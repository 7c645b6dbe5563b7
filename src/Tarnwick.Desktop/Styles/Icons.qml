pragma Singleton
import QtQml

// The icons as SVG path data in a 24 by 24 square: "stroke" for outlines, "fill" for solid
// parts. Shown with PathIcon.
QtObject {
    // Two four-pointed sparkles: a large one near the centre, a small one at the lower right.
    readonly property var assistant: ({
        fill: "M10,2 C10.8,6.5 13.5,9.2 18,10 C13.5,10.8 10.8,13.5 10,18 C9.2,13.5 6.5,10.8 2,10 C6.5,9.2 9.2,6.5 10,2 Z "
            + "M18.5,15 C18.8,17 20,18.2 22,18.5 C20,18.8 18.8,20 18.5,22 C18.2,20 17,18.8 15,18.5 C17,18.2 18.2,17 18.5,15 Z"
    })
    // A picture: a frame with a mountain outline and a small sun at the upper left.
    readonly property var image: ({
        stroke: "M5,4.5 H19 A2,2 0 0 1 21,6.5 V17.5 A2,2 0 0 1 19,19.5 H5 A2,2 0 0 1 3,17.5 V6.5 A2,2 0 0 1 5,4.5 Z "
            + "M3.5,17 L9,11.5 L13,15.5 L15.5,13 L20.5,18",
        fill: "M6.4,9 A1.7,1.7 0 1 0 9.8,9 A1.7,1.7 0 1 0 6.4,9 Z"
    })
    // Two overlapping sheets: the front one outlined, the back one by its top and right edges.
    readonly property var copy: ({
        stroke: "M4,8 H13 A2,2 0 0 1 15,10 V21 H4 Z M8,3.5 H17.5 A2.5,2.5 0 0 1 20,6 V16.5"
    })
    // A waste bin: a lid with a handle, a body narrowing to the bottom, two slots.
    readonly property var clear: ({
        stroke: "M3.5,6 H20.5 M9,6 V3.5 H15 V6 M5.5,6 L7,21 H17 L18.5,6 M10,10 V17 M14,10 V17"
    })
    // Three slider bars, each with a knob at a different place.
    readonly property var settings: ({
        stroke: "M3,6 H21 M3,12 H21 M3,18 H21",
        fill: "M5.5,6 A2.5,2.5 0 1 0 10.5,6 A2.5,2.5 0 1 0 5.5,6 Z "
            + "M13.5,12 A2.5,2.5 0 1 0 18.5,12 A2.5,2.5 0 1 0 13.5,12 Z "
            + "M8.5,18 A2.5,2.5 0 1 0 13.5,18 A2.5,2.5 0 1 0 8.5,18 Z"
    })
    // An open box with an arrow leaving it at the upper right corner.
    readonly property var popOut: ({
        stroke: "M12,4 H6 A2,2 0 0 0 4,6 V18 A2,2 0 0 0 6,20 H18 A2,2 0 0 0 20,18 V12 M11,13 L20,4 M14.5,4 H20 V9.5"
    })
    // A window frame whose right part is a solid band: a panel docked at the side.
    readonly property var dock: ({
        stroke: "M5,4 H19 A2,2 0 0 1 21,6 V18 A2,2 0 0 1 19,20 H5 A2,2 0 0 1 3,18 V6 A2,2 0 0 1 5,4 Z",
        fill: "M14,4 H19 A2,2 0 0 1 21,6 V18 A2,2 0 0 1 19,20 H14 Z"
    })
    // The account button's person, shown while there is no photo.
    readonly property var person: ({
        fill: "M7.5,7 A4.5,4.5 0 1 0 16.5,7 A4.5,4.5 0 1 0 7.5,7 Z M3,21 C3,16.5 7,14 12,14 C17,14 21,16.5 21,21 Z"
    })
}
