// Files from and to the user's disk.

export function download(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

// The first file of a drop, or null.
export function readDroppedFile(transfer) {
  return (transfer && transfer.files && transfer.files[0]) || null;
}
