// The desktop tests' way in: headless mutter has no pointer of its own, and the shell answers
// Eval (where the tests make a virtual pointer) and Screenshot only in unsafe mode.
/* exported init, enable, disable */
let previous = false;

function init() {
}

function enable() {
    previous = global.context.unsafe_mode;
    global.context.unsafe_mode = true;
}

function disable() {
    global.context.unsafe_mode = previous;
}
