/** One level of the file pane's tree, drawn recursively for open folders. */
import { ChevronDown, ChevronRight, FileText, Folder, FolderOpen, Trash } from "lucide-react";
import { memo } from "react";
import type { FileTreeNode } from "../documents/paths";
import { NewFileForm } from "./NewFileForm";

/** The nodes of one level and everything the rows need. */
export interface FileTreeProps {
  nodes: readonly FileTreeNode[];
  depth: number;
  expanded: ReadonlySet<string>;
  selectedDirectory: string;
  activeRelative: string | null;
  creating: boolean;
  onActivateFolder(folder: string): void;
  onOpenFile(relative: string): void;
  onDelete(relative: string): void;
  onCreate(typed: string): void;
  onCancelCreate(): void;
}

const stroke = { strokeWidth: 1.75, "aria-hidden": true } as const;

interface FileRowProps {
  name: string;
  path: string;
  active: boolean;
  padding: number;
  onOpenFile(relative: string): void;
  onDelete(relative: string): void;
}

// Memoised so opening or closing one folder redraws that folder's rows, not every file of the tree.
const FileRow = memo(function FileRow({ name, path, active, padding, onOpenFile, onDelete }: FileRowProps) {
  return (
    <div
      className={active ? "file-row is-active" : "file-row"}
      role="treeitem"
      data-testid="file-row"
      data-path={path}
      data-kind="file"
      style={{ paddingLeft: padding }}
    >
      <button type="button" className="file-row-main" onClick={() => onOpenFile(path)}>
        <FileText size={15} {...stroke} />
        <span className="file-row-name">{name}</span>
      </button>
      <button
        type="button"
        className="file-delete"
        data-testid="delete-file"
        aria-label={`Delete ${name}`}
        onClick={() => onDelete(path)}
      >
        <Trash size={14} {...stroke} />
      </button>
    </div>
  );
});

/** The rows of one folder level. */
export function FileTree(props: FileTreeProps) {
  const { nodes, depth, expanded, selectedDirectory, activeRelative } = props;
  const padding = { paddingLeft: 8 + 14 * depth };
  return (
    <>
      {nodes.map((node) => {
        if (node.kind === "folder") {
          const open = expanded.has(node.relativePath);
          return (
            <div role="none" key={node.relativePath}>
              <button
                type="button"
                className={node.relativePath === selectedDirectory ? "file-row is-selected" : "file-row"}
                role="treeitem"
                aria-expanded={open}
                data-testid="file-row"
                data-path={node.relativePath}
                data-kind="folder"
                style={padding}
                onClick={() => props.onActivateFolder(node.relativePath)}
              >
                {open ? <ChevronDown size={14} {...stroke} /> : <ChevronRight size={14} {...stroke} />}
                {open ? <FolderOpen size={15} {...stroke} /> : <Folder size={15} {...stroke} />}
                <span className="file-row-name">{node.name}</span>
              </button>
              {open ? (
                <div role="group">
                  {props.creating && selectedDirectory === node.relativePath ? (
                    <NewFileForm depth={depth + 1} onCreate={props.onCreate} onCancel={props.onCancelCreate} />
                  ) : null}
                  <FileTree {...props} nodes={node.children} depth={depth + 1} />
                </div>
              ) : null}
            </div>
          );
        }
        return (
          <FileRow
            key={node.relativePath}
            name={node.name}
            path={node.relativePath}
            active={node.relativePath === activeRelative}
            padding={8 + 14 * depth}
            onOpenFile={props.onOpenFile}
            onDelete={props.onDelete}
          />
        );
      })}
    </>
  );
}
