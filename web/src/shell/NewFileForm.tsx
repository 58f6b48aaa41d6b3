/** The inline name field of the file pane's "New file". */
import { useEffect, useRef, useState } from "react";
import { useFocusReturn } from "./focus-return";

/** Where the form stands and what it reports. */
export interface NewFileFormProps {
  depth: number;
  onCreate(typed: string): void;
  onCancel(): void;
}

/** A one-field form: Enter hands over the typed text unchanged, Escape cancels. */
export function NewFileForm({ depth, onCreate, onCancel }: NewFileFormProps) {
  const [name, setName] = useState("");
  const input = useRef<HTMLInputElement>(null);
  const form = useRef<HTMLFormElement>(null);
  // Created or cancelled, the form leaves the page: the focus goes back where it stood before.
  useFocusReturn(form);
  useEffect(() => {
    input.current?.focus();
  }, []);
  return (
    <form
      ref={form}
      className="file-create"
      style={{ paddingLeft: 10 + 14 * depth }}
      onSubmit={(event) => {
        event.preventDefault();
        onCreate(name);
      }}
    >
      <input
        ref={input}
        type="text"
        data-testid="new-file-name"
        aria-label="New file name"
        placeholder="name.md"
        spellCheck={false}
        value={name}
        onChange={(event) => setName(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Escape") {
            event.preventDefault();
            onCancel();
          }
        }}
      />
    </form>
  );
}
