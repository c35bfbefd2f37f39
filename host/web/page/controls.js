// The page's buttons. Each is an ordinary button, so that it is reached by
// Tab and pressed by Space or Enter; the keys that press it are not the
// emulated keyboard's (see keys.js).
export function wireControls($, actions) {
  $("again").addEventListener("click", actions.runAgain);
  $("save").addEventListener("click", actions.saveFrame);
  $("copy-link").addEventListener("click", actions.copyLink);
}

// Offers `blob` as a download named `name`.
export function download(blob, name) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}
